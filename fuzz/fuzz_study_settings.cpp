// The page's settings with arbitrary bytes: its address's query (split at
// '&' and '=' into named settings, as the page's script hands them over)
// and its study address (what follows "#study&"). Each gives settings or an
// error, never a crash; what it accepts is within the documented ranges; and
// a study address that is accepted, written again as the page writes the
// view's address, reads back as the same view (and is written the same).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/study/study_player.h"
#include "front_ends/study/timeline.h"
#include "fuzz/fuzz_input.h"
#include "pc_emulated/machine.h"

namespace {

using namespace kalvorin::front_ends;
using kalvorin::fuzz::fail;

void check_study(const StudyOptions& s) {
    if ((s.overlays & ~unsigned{every_overlay}) != 0) fail("an overlay beyond the names");
    if ((s.experiments & ~unsigned{every_experiment}) != 0) fail("an experiment beyond the names");
    if (s.frame < study_title) fail("a frame before the title");
    if (s.pixel && (s.pixel->x < 0 || s.pixel->x > 319 || s.pixel->y < 0 || s.pixel->y > 199))
        fail("a pixel outside the frame");
    if (s.step && *s.step < 0) fail("a negative step");
    if (s.view_width < study_view_min_width || s.view_width > study_view_max_side ||
        s.view_height < study_view_min_height || s.view_height > study_view_max_side)
        fail("a view size out of range");
}

// The view the study address names, as the page's player shows it.
struct View {
    TimelinePosition position;
    StudySettings settings;
};
View view_of(const StudyOptions& s) {
    View v{s.frame == study_title ? title_position : s.frame, {}};
    v.settings.overlays = s.overlays;
    if (s.pixel) v.settings.pixel = *s.pixel;
    v.settings.step = s.step;
    v.settings.experiments = s.experiments;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The study address, and back.
    if (const Result<StudyOptions> read = parse_page_study_settings(text)) {
        check_study(*read);
        const View view = view_of(*read);
        const std::string address = study_address(view.position, view.settings);
        const Result<StudyOptions> again = parse_page_study_settings(address);
        if (!again) fail("the address written is refused: %s", again.error().message().c_str());
        check_study(*again);
        const View back = view_of(*again);
        const bool replay = (view.settings.overlays & overlay_sort) != 0;
        if (back.position != view.position || back.settings.overlays != view.settings.overlays ||
            back.settings.pixel.x != view.settings.pixel.x || back.settings.pixel.y != view.settings.pixel.y ||
            back.settings.experiments != view.settings.experiments ||
            (replay && back.settings.step != view.settings.step))
            fail("the address '%s' reads back as another view", address.c_str());
        if (study_address(back.position, back.settings) != address) fail("the address is written another way");
    }

    // The query's settings, as the page's script splits them.
    std::vector<PageSetting> settings;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = item.find('=');
        settings.push_back({std::string(item.substr(0, eq)),
                            eq == std::string_view::npos ? std::string() : std::string(item.substr(eq + 1))});
    }
    if (const Result<Options> options = parse_page_settings(settings)) {
        if (options->heap_bytes > kalvorin::emulated::max_heap_bytes) fail("heap above the limit");
        check_study(options->study);
    }
    return 0;
}
