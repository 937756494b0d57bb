#pragma once

// Whether the user has been asked in this run to complete a profile that lacks its
// gender or birthday. The scan tab asks each time it is shown to such a user; the
// home pages ask once per run, and not after the scan tab has asked: a user who has
// just answered 稍后再说 there is not asked again on the home page it leads to.
namespace ProfilePrompt {

// The user was asked (an alert about the missing profile was shown).
void noteAsked();
bool askedThisRun();

// For tests: as at the start of a run.
void resetForTesting();

} // namespace ProfilePrompt
