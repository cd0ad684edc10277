// The style argument of MessageBox and the answers it returns.
#pragma once

#include <cstdint>

namespace rt {

// A style is one button set plus, in bits 8 and 9, the button that starts
// as the default (the first when that button does not exist).
enum MessageBoxStyle : int16_t {
    buttonsOk = 0,
    buttonsOkCancel = 1,
    buttonsAbortRetryIgnore = 2,
    buttonsYesNoCancel = 3,
    buttonsYesNo = 4,
    buttonsRetryCancel = 5,
    buttonSetBits = 7,  // an unknown set shows OK alone

    defaultFirst = 0,
    defaultSecond = 256,
    defaultThird = 512,
};
inline constexpr int kDefaultButtonShift = 8;
inline constexpr int kDefaultButtonBits = 3;

// The code of the button chosen.
enum MessageBoxAnswer : int16_t {
    answerOk = 1,
    answerCancel = 2,
    answerAbort = 3,
    answerRetry = 4,
    answerIgnore = 5,
    answerYes = 6,
    answerNo = 7,
};

}  // namespace rt
