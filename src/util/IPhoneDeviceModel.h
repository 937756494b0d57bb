#pragma once

#include <QString>

// The device's hardware identifier and its marketing name.
class IPhoneDeviceModel
{
public:
    // The marketing name of this device; an identifier that the name table lacks is
    // returned itself, after the informational line "my device -> <identifier>"
    // (category "kelvura", off unless asked for).
    static QString currentDeviceModel();

    // The hardware identifier: the machine field of uname(), e.g. "x86_64".
    static QString platform();

    // The name table applied to one identifier (exact, case-sensitive).
    static QString deviceModelForIdentifier(const QString &identifier);
};
