#include "front_ends/command_line/options.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/quoted.h"

namespace kalvorin::front_ends {

namespace {

// How a refusal names each front end: the option that chooses it.
struct FrontEndName {
    FrontEnds front_end;
    const char* name;
};
constexpr FrontEndName front_end_names[] = {
    {window_front_end, "the window"},
    {headless_front_end, "--headless"},
    {terminal_front_end, "--terminal"},
};

const char* name_of(FrontEnds front_end) {
    for (const FrontEndName& entry : front_end_names)
        if (entry.front_end == front_end) return entry.name;
    return "this front end";
}

// A file name's extension: from the last dot of its last part, where that
// part is not all extension (".gif", "..") - as std::filesystem has it,
// written out so that the page, whose library has no file system, parses
// the command line's options too.
std::string extension_of(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "..") return {};
    return name.substr(dot);
}

// Standard output is the terminal the demo is drawn in: a recording or a
// text dump sent there would be drawn over it.
Error terminal_output_refusal(const Options& options) {
    for (const auto& [option, path] :
         {std::pair{"--record", &options.record}, std::pair{"--dump-text", &options.dump_text}})
        if (*path == standard_output_name)
            return Error(std::string(option) + " - would write into the terminal the demo is shown in; give it a file");
    return {};
}

// The options read from one source (the command line, the page's address),
// each once if it has a value.
class OptionReader {
public:
    explicit OptionReader(Options& options) : options_(options) {}

    // Reads `row` with `value` (none given: nothing); `twice` is the line
    // for a second one.
    Error read(const OptionRow& row, const std::optional<std::string_view>& value, const std::string& twice) {
        if (const Error error = read_option(row, value, options_)) return error;
        if (row.kind == ValueKind::none) return {};
        if (std::find(valued_.begin(), valued_.end(), &row) != valued_.end()) return Error(twice);
        valued_.push_back(&row);
        return {};
    }

private:
    Options& options_;
    std::vector<const OptionRow*> valued_;  // the rows with a value read so far
};

std::string given_twice(const std::string& option) { return option + " is given twice: give it once"; }

// The line for an argument that names no option.
Error unknown_option(const std::string& argument) {
    std::string line = "unknown option " + quote(argument);
    if (const OptionRow* closest = closest_option(argument))
        line += std::string(": did you mean ") + closest->name + "?";
    return Error(line);
}

}  // namespace

Error refusal(const Options& options, FrontEnds front_end, const std::string& where) {
    for (const std::string& option : options.given)
        if (const OptionRow* row = find_option(option);
            row != nullptr && !row->answers && (row->reach & front_end) == 0)
            return Error(option + " has no meaning " + where);
    if (front_end == terminal_front_end)
        if (Error refused = terminal_output_refusal(options)) return refused;
    for (const std::string& option : options.given) {
        const OptionRow* row = find_option(option);
        if (row == nullptr) continue;
        if (row->needs_lesson && !options.study.lesson) return Error(option + " has no meaning without --lesson");
        if (options.study.lesson && row->not_in_lesson) return Error(option + " has no meaning with --lesson");
        if (options.study.study && (row->not_in_study & front_end) != 0)
            return Error(option + " has no meaning with " + name_of(front_end) +
                         (options.study.lesson ? " --lesson" : " --study"));
        if (!options.study.study && row->needs_study) return Error(option + " has no meaning without --study");
    }
    return {};
}

std::optional<RecordFormat> record_format_of(const std::string& name, std::optional<RecordFormat> asked) {
    std::string extension = name == standard_output_name ? std::string() : extension_of(name);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension.empty()) return asked.value_or(RecordFormat::mp4);
    if (extension == ".gif") return RecordFormat::gif;
    if (extension == ".mp4") return RecordFormat::mp4;
    return std::nullopt;
}

FrontEnds chosen_front_end(const Options& options) {
    if (options.headless) return headless_front_end;
    if (options.terminal) return terminal_front_end;
    return window_front_end;
}

Result<Options> parse_options(const std::vector<std::string>& arguments) {
    Options o;
    OptionReader reader(o);
    bool answered = false;  // --help, --version or --completions: no front end runs
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // --name=value is --name value.
        std::string argument = arguments[i];
        // "--" ends the options; there are no operands to follow it.
        if (argument == "--") {
            if (i + 1 < arguments.size())
                return Error("unexpected operand " + quote(arguments[i + 1]) + " after --: kalvorin takes none");
            break;
        }
        std::optional<std::string> attached;
        if (const std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
            attached = argument.substr(equals + 1);
            argument.resize(equals);
        }
        const OptionRow* row = find_option(argument);
        if (row == nullptr) return unknown_option(argument);
        o.given.push_back(row->name);
        answered = answered || row->answers;
        std::optional<std::string_view> value;
        if (row->kind == ValueKind::none) {
            if (attached) return Error(argument + " takes no value, not " + quote(*attached));
        } else if (attached) {
            value = *attached;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        if (Error error = reader.read(*row, value, given_twice(row->name))) return error;
    }
    if (o.record_format) {
        const char* format = record_formats[static_cast<int>(*o.record_format)];
        if (!o.record) return Error(std::string("--format ") + format + " is for --record: give it with --record FILE");
        // A name with an extension says its format itself.
        const std::optional<RecordFormat> named = record_format_of(*o.record, RecordFormat::gif);
        if (named == record_format_of(*o.record, RecordFormat::mp4) && named != o.record_format)
            return Error(std::string("--format ") + format + " and the name " + quote(*o.record) +
                         " say two formats: give one");
    }
    if (o.lossless && (!o.record || record_format_of(*o.record, o.record_format) != RecordFormat::mp4))
        return Error("--lossless is for an MP4 recording: give it with --record FILE.mp4");
    if (o.dump_text == standard_output_name && o.record == standard_output_name)
        return Error("--dump-text and --record cannot both write to standard output (-)");
    if (!answered) {
        const FrontEnds front_end = chosen_front_end(o);
        if (Error refused = refusal(o, front_end, std::string("with ") + name_of(front_end))) return refused;
        if (const std::string why = study_options_conflict(o.study); !why.empty()) return Error(why);
    }
    Result<std::vector<ScriptItem>> script = parse_script(o.keys ? *o.keys : default_key_script);
    if (!script) return script.error();
    o.script = std::move(*script);
    return o;
}

Result<Options> parse_page_settings(const std::vector<PageSetting>& settings) {
    Options options;
    OptionReader reader(options);
    for (const PageSetting& setting : settings) {
        const OptionRow* row = find_option("--" + setting.name);
        if (row == nullptr || (row->reach & page_front_end) == 0 || row->needs_study) {
            constexpr std::size_t longest = 60;
            const std::string name =
                setting.name.size() > longest ? setting.name.substr(0, longest) + "..." : setting.name;
            return Error("unknown setting '" + name + "'");
        }
        options.given.push_back(row->name);
        if (Error error = reader.read(*row, setting.value, given_twice(row->name))) return error;
    }
    return options;
}

namespace {

// Whether a row is a setting of the page's study address (`lesson`: of its
// lesson address).
bool page_study_setting(const OptionRow& row, bool lesson) {
    return (row.reach & page_front_end) != 0 && row.needs_study && (lesson ? !row.not_in_lesson : !row.needs_lesson);
}

Result<StudyOptions> parse_page_address_settings(std::string_view text, bool lesson) {
    Options options;
    options.study.lesson = lesson;
    std::vector<const OptionRow*> seen;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view item = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const std::string name(item.substr(0, eq));
        const OptionRow* row = find_option("--" + name);
        if (row == nullptr || !page_study_setting(*row, lesson)) {
            std::string known;
            for (const OptionRow& setting : option_table())
                if (page_study_setting(setting, lesson)) {
                    if (!known.empty()) known += ", ";
                    known += setting.name + 2;  // without its dashes
                }
            return Error(quote(name) + " is no " + (lesson ? "lesson" : "study") + " setting (" + known + ")");
        }
        if (std::find(seen.begin(), seen.end(), row) != seen.end()) return Error(name + " is given twice");
        seen.push_back(row);
        std::optional<std::string_view> value;
        if (eq != std::string_view::npos) value = item.substr(eq + 1);
        if (row->kind == ValueKind::none && value)
            return Error(std::string(row->name) + " takes no value, not '" + std::string(*value) + "'");
        if (Error error = read_option(*row, value, options)) return error;
    }
    if (const std::string why = study_options_conflict(options.study); !why.empty()) return Error(why);
    return options.study;
}

}  // namespace

Result<StudyOptions> parse_page_study_settings(std::string_view text) {
    return parse_page_address_settings(text, false);
}

Result<StudyOptions> parse_page_lesson_settings(std::string_view text) {
    return parse_page_address_settings(text, true);
}

}  // namespace kalvorin::front_ends
