#pragma once

#include <QString>

// Texts of the card analysis's error codes, as the scan screen shows them.
class KXQRErrorCode2String
{
public:
    enum Code : qint64 {
        NoError = 0,        // the detection was scored and stored
        WrongProduct = 1,   // code text too short, or no product of that type
        NoValidData = 2,    // not produced by the analysis
        CardNotFound = 3,   // a patch centre lies outside the card picture
        ExpiredProduct = 4, // a patch matched no standard, or a row was not written
        StorageFailed = 5,  // the database could not be opened or written (full or
                            // read-only disk): the card was fine, nothing was stored
    };

    static QString descriptionForErrorCode(qint64 code);
};
