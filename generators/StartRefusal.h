// Why a generator pass did not start, from the module that refused: a
// processor's Start answers only true or false, and a tool that runs the
// generator off screen would otherwise give "pass N cannot start" without
// the reason the log has.
//
// Contract: per thread (the thread that starts the generator); the note
// lives until it is taken or the next one replaces it.
#pragma once

#include <string>

// Keeps the reason for the thread's next TakeStartRefusal.
void NoteStartRefusal(const std::wstring& why);
// The reason noted on this thread since the last take, "" when none was.
std::wstring TakeStartRefusal();
