// The stand-in libmex's record of the warnings modules issue through
// mexWarnMsgIdAndTxt (stand-in only, for tests).  The stand-in prints
// nothing and has no way to turn a warning off: every warning is recorded.
#pragma once

#include <string>
#include <vector>

// Warnings issued since the last reset.
long standinWarningCount();
// Identifier and message of the last warning since the last reset; empty
// when there was none.
std::string standinLastWarningId();
std::string standinLastWarningMessage();
// Identifiers of the warnings since the last reset, in order (the first 64).
std::vector<std::string> standinWarningIds();
// Their messages, in the same order.
std::vector<std::string> standinWarningMessages();
void standinResetWarnings();
