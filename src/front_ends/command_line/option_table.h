// The options, one row each: its name, the kind of value it takes, the
// front ends it reaches, its text in --help and what it sets. Everything
// else is read from the rows: the command line's parser and its reach
// check (options.h), --help (and the manual page, which is made from
// --help), the page's settings, the shell completions (completions.h) and
// the "did you mean" of an unknown option.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "front_ends/outputs/result.h"

namespace kalvorin::front_ends {

struct Options;

// The front ends, as sets of them (an option's reach). The page has no
// command line: an option that reaches it is a setting of its address
// (?NAME=VALUE, or #study&NAME=VALUE for a study option).
enum FrontEnds : unsigned {
    window_front_end = 1u << 0,
    headless_front_end = 1u << 1,
    terminal_front_end = 1u << 2,
    page_front_end = 1u << 3,
    // Every front end with a command line.
    every_front_end = window_front_end | headless_front_end | terminal_front_end,
};

// What an option's value is.
enum class ValueKind {
    none,         // a flag: no value
    number,       // a whole number from `low` to `high` (whole_number.h), or one of `choices`
    pair,         // two numbers joined by `separator`: from `low` to `high`, then from `low2` to `high2`
    text,         // any text, the empty one too
    file,         // a file's name (not empty)
    folder,       // a folder's name (not empty)
    choice,       // one of `choices`
    choice_list,  // some of `choices`, separated by commas
};

// An option's value as read: its text, and a number's or a pair's numbers
// (when the text is no word of `choices`).
struct OptionValue {
    std::string_view text;
    std::optional<std::uint64_t> number;
    std::uint64_t number2 = 0;
};

// The paragraphs of --help that list options, in their order.
enum class HelpSection { window, terminal, headless, study, every };

struct OptionRow {
    const char* name;             // "--heap"
    const char* value = nullptr;  // the value as --help names it ("BYTES"); nullptr for a flag
    ValueKind kind = ValueKind::none;
    HelpSection section = HelpSection::every;
    // Its text in --help: lines of at most 57 characters, separated by
    // '\n'; nullptr lists it on the line of the row after it ("--help,
    // --version"). {low}, {high}, {low2}, {high2}, {choices} and {default}
    // stand for those below, in --help and in `takes`.
    const char* help = nullptr;
    const char* needs = nullptr;  // "a number of bytes": "--heap needs a number of bytes" when it has no value
    const char* takes = nullptr;  // "a number of bytes from {low} to {high}": "--heap takes ..., not 'x'"
    std::uint64_t low = 0, high = 0, low2 = 0, high2 = 0;
    char separator = 0;                         // a pair's
    std::span<const char* const> choices = {};  // the words it takes
    const char* default_text = nullptr;         // {default}
    unsigned reach = every_front_end;           // the front ends it means something to (FrontEnds)
    unsigned not_in_study = 0;                  // those where it means nothing with --study
    bool needs_study = false;                   // it means nothing without --study
    bool needs_lesson = false;                  // it means nothing without --lesson
    bool not_in_lesson = false;                 // it means nothing with --lesson (the chapter sets it)
    bool answers = false;                       // answered whatever else is given: no front end runs
    const char* alias = nullptr;                // another name it has ("-h")
    Error (*set)(Options& options, const OptionValue& value) = nullptr;
};

// Every option, in the order --help lists them.
std::span<const OptionRow> option_table();

// The row named `name` (or so aliased), or nullptr.
const OptionRow* find_option(std::string_view name);

// The option an unknown `name` is most likely a slip of: at most two edits
// away (a letter added, left out or changed, two letters swapped; in any
// case, the leading dashes aside: "headless" is --headless), and at most a
// third of the option's length. nullptr when none is that close, or two
// are.
const OptionRow* closest_option(std::string_view name);

// Reads `value` (nothing: none was given) as `row` takes it and sets what
// it sets; the line that refuses it, as the command line says it.
Error read_option(const OptionRow& row, const std::optional<std::string_view>& value, Options& options);

// `text` with the row's {low}, {high}, {low2}, {high2}, {choices} and
// {default} put in.
std::string fill_in(const OptionRow& row, std::string_view text);

// What --help prints: the usage, then each section's options from the
// table, their notes, and what follows them.
std::string usage_text();

}  // namespace kalvorin::front_ends
