#pragma once

#include <QString>

// One standard colour of a test item with its value label and degree word.
class KXDetectItemStandardModel
{
public:
    qint64 ID = 0;
    qint64 itemID = 0;
    qint64 standardR = 0;
    qint64 standardG = 0;
    qint64 standardB = 0;
    qint64 score = 0;
    QString quantify;  // value label ("阴性(-)", "+", ...)
    QString determine; // degree word (Degree.h)
};
