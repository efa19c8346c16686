// The shell's completion of the command line, made from the option table:
// what `kalvorin --completions bash` (or `zsh`) prints, and what make
// install and the package put where bash-completion loads it on demand
// (share/bash-completion/completions/kalvorin) and where zsh's compinit
// finds it (share/zsh/site-functions/_kalvorin, or the package's
// share/zsh/vendor-completions).
#pragma once

#include <string>
#include <string_view>

namespace kalvorin::front_ends {

// The completion script for `shell` (one of the --completions row's
// choices: bash, zsh): it offers every option and, after an option whose value
// is one of some words (--terminal-mode, --overlay's list, --frame's
// 'title'), those words; files after a file's option, folders after a
// folder's.
std::string completion_script(std::string_view shell);

}  // namespace kalvorin::front_ends
