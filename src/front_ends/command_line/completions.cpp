#include "front_ends/command_line/completions.h"

#include "front_ends/command_line/option_table.h"

namespace kalvorin::front_ends {

namespace {

// The words of a list, separated by spaces.
std::string words(std::span<const char* const> list) {
    std::string text;
    for (const char* word : list) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

std::string bash_script() {
    std::string options;
    std::string words_cases;                 // an option's words
    std::string files, folders, no_choices;  // the options (a|b|c) whose values are files, folders, nothing to offer
    const auto add = [](std::string& names, const char* name) {
        if (!names.empty()) names += '|';
        names += name;
    };
    for (const OptionRow& row : option_table()) {
        if (!options.empty()) options += ' ';
        options += row.name;
        if (row.kind == ValueKind::none) continue;
        if (row.kind == ValueKind::file) {
            add(files, row.name);
        } else if (row.kind == ValueKind::folder) {
            add(folders, row.name);
        } else if (row.choices.empty()) {
            add(no_choices, row.name);  // a number, a pair, a key script
        } else if (row.kind == ValueKind::choice_list) {
            // The words after the last comma, the ones before it kept.
            words_cases += std::string("    ") + row.name +
                           ")\n"
                           "        mapfile -t COMPREPLY < <(compgen -P \"${cur%\"${cur##*,}\"}\" -W '" +
                           words(row.choices) +
                           "' -- \"${cur##*,}\")\n"
                           "        compopt -o nospace 2>/dev/null || true\n"
                           "        return ;;\n";
        } else {
            words_cases += std::string("    ") + row.name + ")\n        mapfile -t COMPREPLY < <(compgen -W '" +
                           words(row.choices) + "' -- \"$cur\")\n        return ;;\n";
        }
    }
    std::string cases = words_cases;
    if (!files.empty())
        cases += "    " + files +
                 ")\n"
                 "        compopt -o filenames 2>/dev/null || true\n"
                 "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
                 "        return ;;\n";
    if (!folders.empty())
        cases += "    " + folders +
                 ")\n"
                 "        compopt -o filenames 2>/dev/null || true\n"
                 "        mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
                 "        return ;;\n";
    if (!no_choices.empty()) cases += "    " + no_choices + ")\n        COMPREPLY=()\n        return ;;\n";
    return "# bash completion for kalvorin: its options, and the values of those that\n"
           "# take one of some words, a file or a folder (kalvorin --completions bash\n"
           "# writes it from the program's own table of options).\n"
           "_kalvorin() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    # bash splits --name=value at the '=' into three words.\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
           "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    fi\n"
           "    case $prev in\n" +
           cases +
           "    esac\n"
           "    mapfile -t COMPREPLY < <(compgen -W '" +
           options +
           "' -- \"$cur\")\n"
           "}\n"
           "complete -F _kalvorin kalvorin\n";
}

// Text as zsh reads it inside single quotes, within an _arguments word's
// explanation ([...]): the quote closed and opened again around a quote,
// the characters _arguments reads in it escaped.
std::string zsh_quoted(std::string_view text) {
    std::string quoted;
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            if (c == '[' || c == ']' || c == ':' || c == '\\') quoted += '\\';
            quoted += c;
        }
    }
    return quoted;
}

// An option's explanation, on one line: its help as --help gives it, up to
// its first "; ", and cut at a word past 70 characters.
std::string explanation(const OptionRow& row) {
    if (row.help == nullptr) return {};
    std::string text = fill_in(row, row.help);
    for (char& c : text)
        if (c == '\n') c = ' ';
    if (const std::size_t at = text.find("; "); at != std::string::npos) text.resize(at);
    constexpr std::size_t longest = 70;
    if (text.size() > longest) {
        const std::size_t space = text.rfind(' ', longest);
        text.resize(space == std::string::npos ? longest : space);
        text += "...";
    }
    return text;
}

std::string zsh_script() {
    std::string option_words;
    for (const OptionRow& row : option_table()) {
        std::string word = std::string("    '") + row.name;
        // --name=value and --name value both.
        if (row.kind != ValueKind::none) word += '=';
        if (const std::string said = explanation(row); !said.empty()) word += '[' + zsh_quoted(said) + ']';
        if (row.kind != ValueKind::none) {
            word += ':' + zsh_quoted(row.value) + ':';
            if (row.kind == ValueKind::file) {
                word += "_files";
            } else if (row.kind == ValueKind::folder) {
                word += "_files -/";
            } else if (row.choices.empty()) {
                word += ' ';  // a number, a pair, a key script: the value's name shown, nothing offered
            } else if (row.kind == ValueKind::choice_list) {
                word += "_values -s , " + zsh_quoted(row.value) + ' ' + words(row.choices);
            } else {
                word += '(' + words(row.choices) + ')';
            }
        }
        option_words += word + "' \\\n";
    }
    return "#compdef kalvorin\n"
           "# zsh completion for kalvorin: its options, and the values of those that\n"
           "# take one of some words, a file or a folder (kalvorin --completions zsh\n"
           "# writes it from the program's own table of options). Installed as\n"
           "# _kalvorin in a folder of $fpath, compinit loads it.\n"
           "_arguments -s -S \\\n" +
           option_words +
           "    && return 0\n"
           "return 1\n";
}

}  // namespace

std::string completion_script(std::string_view shell) {
    if (shell == "bash") return bash_script();
    if (shell == "zsh") return zsh_script();
    return {};
}

}  // namespace kalvorin::front_ends
