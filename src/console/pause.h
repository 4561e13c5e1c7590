#pragma once

// Keeps the console open until the user presses a key, after everything written
// to standard output has reached it.
//
// On Windows this is the command interpreter's own PAUSE. Elsewhere the program
// does it itself, without a shell: it writes the same kind of prompt and, only
// when standard input is a terminal, waits for one key pressed after the prompt
// appeared (no echo, no Enter; any key, Ctrl+C included), then restores the
// terminal exactly as it was and ends the line.
//
// Returns false when the prompt could not be written to standard output (the
// wait happens all the same). On Windows the prompt is the interpreter's, which
// tells nothing of how it went; there the answer is whether standard output
// took everything the program had written before the pause.
bool pause_for_key();

// Keys typed while the sum is worked out are not shown. They would otherwise
// stand on the screen between the count and the result, yet the pause drops
// them all the same. echo_off() turns the terminal's echo off, and only when
// standard input is a terminal; echo_restore() gives the terminal back exactly
// as it was, dropping what was typed meanwhile. A signal that ends the program
// in between (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT) restores it too. No
// output of the program changes. On Windows both do nothing.
void echo_off();
void echo_restore();
