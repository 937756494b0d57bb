#pragma once

// Told when the intro's Done button is pressed.
class ABCIntroViewDelegate
{
public:
    virtual ~ABCIntroViewDelegate() = default;
    virtual void onDoneButtonPressed() = 0;
};
