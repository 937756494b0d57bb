#pragma once

// Closes every alert (with its first button), modal dialog and action sheet (as its
// cancel button does, or with no choice where it has none) still shown, so that a
// test function that failed half-way leaves none of them to the next one.
void closePopups();
