#pragma once

// Whether the terminal that fd refers to is the program's to use: true where
// the program is that terminal's foreground job, and where job control does
// not apply to it (the terminal is not the program's controlling one, as in a
// session of its own, or there are no jobs at all, as on Windows). False in
// the background (Ctrl+Z, then bg): there the shell has put its own settings
// back, a change of them would stop the program (SIGTTOU), and a line drawn
// would land among the shell's text. Safe in a signal handler.
bool terminal_is_ours(int fd);
