// The study player that every home shows the study mode with: its start from
// the options, its commands by their keys' names, the pointer, and playing on
// a real clock the test holds, tick by tick, with what it showed and missed.
// The times come from the VGA's own numbers: a refresh is 800 x 449 = 359,200
// dots of the 25.175 MHz dot clock (70.086 Hz).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "front_ends/command_line/options.h"
#include "front_ends/study/study_player.h"
#include "study_support.h"

namespace kalvorin::testing {
namespace {

const Timeline& default_run() { return timeline_of(default_key_script); }

// The clocks the player reads, held by the test.
std::int64_t real_ns = 0;
std::int64_t processor_ns = 0;
std::int64_t held_real_clock() { return real_ns; }
std::int64_t held_processor_clock() { return processor_ns; }

// The first nanosecond by which `k` refreshes have passed.
std::int64_t refreshes_ns(std::int64_t k) { return (k * 359'200 * 1'000'000'000 + 25'174'999) / 25'175'000; }

StudyPlayer held_player(const Timeline& timeline, std::int64_t most_refreshes = 0) {
    real_ns = 1'000'000'000;
    processor_ns = 0;
    return StudyPlayer(timeline, {held_real_clock, held_processor_clock, most_refreshes});
}

TEST(StudyPlayer, StartsWhereTheOptionsSayOrRefusesAndStaysPut) {
    const Timeline& timeline = default_run();
    StudyPlayer player(timeline);
    EXPECT_EQ(player.position(), 0);  // before any start: frame 0, nothing shown
    EXPECT_EQ(player.settings().overlays, 0u);

    StudyOptions study;
    study.frame = 500;
    study.overlays = overlay_faces | overlay_palette;
    study.pixel = StudyPoint{40, 120};
    study.step = 3;
    ASSERT_EQ(player.start(study), "");
    EXPECT_EQ(player.position(), 500);
    EXPECT_EQ(player.settings().overlays, overlay_faces | overlay_palette | overlay_sort);  // a step shows the replay
    EXPECT_EQ(player.settings().step, 3);
    EXPECT_EQ(player.settings().pixel.x, 40);
    EXPECT_EQ(player.settings().pixel.y, 120);
    EXPECT_FALSE(player.playing());

    struct Refused {
        std::int64_t frame;
        std::optional<int> step;
        const char* why;
    };
    const std::string last_step = std::to_string(replay_step_count(timeline, 360) - 1);
    const Refused refused[] = {
        {720, std::nullopt, "--frame 720: the run's frames are 0-719"},
        {360, 9999, "--step 9999: frame 360's replay has steps 0-6"},
        {study_title, 1, "--step: the title has no replay"},
    };
    ASSERT_EQ(last_step, "6");  // the glenz part's replay: the cleared buffer, then its six faces added
    for (const Refused& r : refused) {
        StudyOptions bad;
        bad.frame = r.frame;
        bad.step = r.step;
        EXPECT_EQ(player.start(bad), r.why);
        EXPECT_EQ(player.position(), 500) << r.why;
        EXPECT_EQ(player.settings().step, 3) << r.why;
    }
    StudyOptions title;
    title.frame = study_title;
    ASSERT_EQ(player.start(title), "");
    EXPECT_EQ(player.position(), title_position);
    EXPECT_EQ(player.settings().overlays, 0u);
}

TEST(StudyPlayer, FindsACommandByItsKeysNameOrTheCharacterItTypes) {
    using C = StudyCommand;
    const std::pair<const char*, StudyKeyCommand> found[] = {
        {"Space", {C::play_pause}},
        {" ", {C::play_pause}},
        {"Right", {C::frame_forward}},
        {"Down", {C::ten_back}},
        {"PgDn", {C::next_part}},
        {"Home", {C::to_title}},
        {"Shift+Left", {C::pixel_left}},
        {"Esc", {C::leave}},
        {"+", {C::faster}},
        {"-", {C::slower}},
        {"]", {C::replay_forward}},
        {"f", {C::toggle_faces}},
        {"F", {C::toggle_faces}},
        {"Shift+F", {C::toggle_faces}},  // a letter with Shift and no command of its own: the letter's
        {"s", {C::toggle_side}},
        {"U", {C::toggle_curves}},
        {"j", {C::next_flip}},
        {"J", {C::next_flip}},
        {"Shift+J", {C::previous_flip}},
        {"k", {C::next_order_change}},
        {"Shift+K", {C::previous_order_change}},
        {"n", {C::toggle_numbers}},
        {"c", {C::copy_text}},
        {"?", {C::show_keys}},
        {"1", {C::choose_corner, 1}},
        {"8", {C::choose_corner, 8}},
        {"e", {C::next_experiment}},
        {"W", {C::toggle_program_frame}},
    };
    for (const auto& [name, command] : found) {
        const std::optional<StudyKeyCommand> got = study_command_named(name);
        ASSERT_TRUE(got.has_value()) << name;
        EXPECT_EQ(*got, command) << name;
    }
    for (const char* unknown : {"", "0", "9", "=", "q", "Enter", "shift+left", "FF", "Shift+PgDn", "F1", "Shift+j",
                                "Shift+Q", "Shift+1", "Shift+"})
        EXPECT_FALSE(study_command_named(unknown).has_value()) << "'" << unknown << "'";
    // Every key the list names is found by that name.
    for (const StudyKey& key : study_keys) {
        const std::optional<StudyKeyCommand> got = study_command_named(key.keys);
        ASSERT_TRUE(got.has_value()) << key.keys;
        EXPECT_EQ(got->command, key.command) << key.keys;
    }
    // Held, only one frame forward or back and the pixel's moves (Shift with
    // the arrows) repeat: a held Tab does not run through the chapters.
    for (const StudyKey& key : study_keys) {
        const std::string name = key.keys;
        const bool repeats =
            name == "Right" || name == "Left" || (name.starts_with("Shift+") && name.size() > 7 && name != "Shift+Tab");
        EXPECT_EQ(study_command_repeats(key.command), repeats) << name;
    }
}

// A front end draws the view again when the player's changes move on: the
// experiment's keys must move them, as every other setting's do.
TEST(StudyPlayer, TheExperimentsKeysChangeTheViewAsTheirListSays) {
    const Timeline& timeline = default_run();
    StudyPlayer player(timeline);
    StudyOptions study;
    study.frame = 100;
    ASSERT_EQ(player.start(study), "");
    const std::pair<const char*, const char*> presses[] = {
        {"e", "experiment no-sort: the changed frame"},
        {"w", "experiment no-sort: the program's frame shown"},
        {"E", "experiment no-cull: the program's frame shown"},
        {"W", "experiment no-cull: the changed frame"},
    };
    for (const auto& [key, says] : presses) {
        const std::uint64_t before = player.changes();
        ASSERT_EQ(player.apply(*study_command_named(key)), StudyRequest::none) << key;
        EXPECT_NE(player.changes(), before) << key;
        EXPECT_NE(player.view_text().find(says), std::string::npos) << key << ": " << player.view_text();
    }
}

TEST(StudyPlayer, TicksOncePerRefreshOnTheRealClockAndCountsEachFramesStay) {
    const Timeline& timeline = default_run();
    // The program presents a frame at every refresh (it waits for each retrace).
    for (TimelinePosition n = 101; n < 120; ++n)
        ASSERT_EQ(timeline.frame(n).time - timeline.frame(n - 1).time, 359'200) << n;
    struct Case {
        int slower;  // presses from 1x
        int stay;    // the refreshes a frame stays at that speed
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 4}}) {
        StudyPlayer player = held_player(timeline);
        player.jump(100);
        for (int i = 0; i < c.slower; ++i) player.apply({StudyCommand::slower});
        player.apply({StudyCommand::play_pause});
        const std::int64_t start = real_ns;
        for (std::int64_t k = 1; k <= 12; ++k) {
            EXPECT_EQ(player.next_tick_at(), start + refreshes_ns(k)) << k;
            real_ns = start + refreshes_ns(k) - 1;  // not yet
            EXPECT_FALSE(player.tick()) << k;
            real_ns = start + refreshes_ns(k);
            EXPECT_EQ(player.tick(), k % c.stay == 0) << k;  // the view changes when the frame moves on
            EXPECT_EQ(player.position(), 100 + k / c.stay) << k;
        }
        player.apply({StudyCommand::play_pause});
        const StudyPlayStats& stats = player.play_stats();
        EXPECT_EQ(stats.refreshes_ticked(), 12u);
        EXPECT_EQ(stats.refreshes_missed(), 0u);
        EXPECT_EQ(stats.frames_played(), static_cast<std::uint64_t>(12 / c.stay));
        EXPECT_EQ(stats.shown_for(), (std::map<std::int64_t, std::uint64_t>{{c.stay, 12 / c.stay}}));
        EXPECT_EQ(stats.frames_cut_short(), 1u);  // the frame shown when paused
    }
}

TEST(StudyPlayer, ALateWakeUpCatchesUpEveryRefreshPassedAndCountsTheMissed) {
    const Timeline& timeline = default_run();
    StudyPlayer player = held_player(timeline);
    player.jump(100);
    player.apply({StudyCommand::play_pause});
    const std::int64_t start = real_ns;
    real_ns = start + refreshes_ns(1);
    EXPECT_TRUE(player.tick());
    // Woken only within the sixth refresh: five came, four of them missed.
    real_ns = start + refreshes_ns(6) + 1'000'000;
    EXPECT_TRUE(player.tick());
    EXPECT_EQ(player.position(), 106);
    EXPECT_EQ(player.next_tick_at(), start + refreshes_ns(7));
    const StudyPlayStats& stats = player.play_stats();
    EXPECT_EQ(stats.refreshes_ticked(), 6u);
    EXPECT_EQ(stats.refreshes_missed(), 4u);
    // Each frame stayed one refresh on the timeline's clock, whenever it was woken.
    EXPECT_EQ(stats.shown_for(), (std::map<std::int64_t, std::uint64_t>{{1, 6}}));
    EXPECT_NE(stats.summary().find("6 refreshes ticked while playing, 4 missed; 7 frames shown while playing; "
                                   "each frame shown for 1 refreshes: 6 frames; 0 cut short"),
              std::string::npos)
        << stats.summary();

    // At most four a wake-up where the player is told so (the page: a
    // hidden tab): it carries on from where it stood.
    StudyPlayer page = held_player(timeline, 4);
    page.jump(100);
    page.apply({StudyCommand::play_pause});
    const std::int64_t page_start = real_ns;
    real_ns = page_start + refreshes_ns(10);
    EXPECT_TRUE(page.tick());
    EXPECT_EQ(page.position(), 104);
    EXPECT_EQ(page.play_stats().refreshes_missed(), 9u);
    EXPECT_EQ(page.next_tick_at(), page_start + refreshes_ns(11));
    real_ns = page_start + refreshes_ns(11);
    EXPECT_TRUE(page.tick());
    EXPECT_EQ(page.position(), 105);
}

TEST(StudyPlayer, PlayingStopsAtTheLastFrameAndACommandStartsTheRefreshesAgain) {
    const Timeline& timeline = default_run();
    StudyPlayer player = held_player(timeline);
    player.jump(715);
    player.apply({StudyCommand::play_pause});
    const std::int64_t start = real_ns;
    real_ns = start + refreshes_ns(10);
    EXPECT_TRUE(player.tick());
    EXPECT_EQ(player.position(), 719);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.play_stats().frames_cut_short(), 1u);  // the last frame: playing ends on it
    EXPECT_FALSE(player.tick());

    // Playing again (from frame 0), then a frame forward half a refresh
    // later: the next tick is a whole refresh after the command.
    player.apply({StudyCommand::play_pause});
    EXPECT_EQ(player.position(), 0);
    const std::int64_t played = real_ns;
    real_ns = played + refreshes_ns(1) / 2;
    player.apply({StudyCommand::frame_forward});
    EXPECT_EQ(player.position(), 1);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.next_tick_at(), real_ns + refreshes_ns(1));
    EXPECT_EQ(player.play_stats().frames_cut_short(), 2u);  // frame 0, moved from
}

TEST(StudyPlayer, TakesTheProcessorsShareWhilePlayingAndOverTheWholeStudy) {
    StudyPlayer player = held_player(default_run());
    real_ns += 1'000'000'000;  // a second paused
    processor_ns += 10'000'000;
    player.apply({StudyCommand::play_pause});
    real_ns += 2'000'000'000;  // two seconds playing
    processor_ns += 50'000'000;
    player.apply({StudyCommand::play_pause});
    const std::vector<std::string> lines = player.stats_lines();
    ASSERT_EQ(lines.size(), 2u);
    // 50 ms of 2 s while playing; 60 ms of 3 s in all.
    EXPECT_EQ(lines[1], "study: CPU 2.5% of one core while playing (2.00 s), 2.0% over the whole 3.00 s");
    EXPECT_EQ(StudyPlayer(default_run()).stats_lines().size(), 1u);  // no processor clock: no share
}

TEST(StudyPlayer, ThePointerLightsAColourAndStudiesThePixelUnderIt) {
    const Timeline& timeline = default_run();
    StudyPlayer player(timeline);
    StudyOptions study;
    study.frame = 100;
    study.overlays = overlay_palette;
    ASSERT_EQ(player.start(study), "");
    // Wide, for the palette to find room beside the cube.
    const StudyView view = draw_study_view(timeline, 100, player.settings(), 1920, 1080);
    ASSERT_TRUE(view.palette_grid.has_value());
    const PixelRect g = *view.palette_grid;
    // The grid's 16 x 16 colours, row after row: the middle of the cell of colour 37 (row 2, column 5).
    const StudyPoint on_37{g.x + (5 * g.w + g.w / 2) / 16, g.y + (2 * g.h + g.h / 2) / 16};
    EXPECT_TRUE(player.point(view, on_37, StudyPointer::rests));
    EXPECT_EQ(player.settings().lit, 37);
    const PixelRect& p = view.picture;
    const StudyPoint in_picture{p.x + p.w / 4, p.y + p.h / 2};
    const StudyPoint elsewhere{p.x + 3 * p.w / 4, p.y + p.h / 4};
    for (const StudyPoint at : {in_picture, elsewhere})
        ASSERT_FALSE(palette_colour_at(view, at.x, at.y).has_value()) << "the grid is at " << at.x << "," << at.y;
    const StudyPoint frame_pixel{frame_column(p, in_picture.x), frame_row(p, in_picture.y)};
    // Off the grid nothing is lit; without the pixel overlay moving studies no pixel.
    EXPECT_TRUE(player.point(view, in_picture, StudyPointer::moves));
    EXPECT_FALSE(player.settings().lit.has_value());
    EXPECT_EQ(player.settings().pixel.x, 160);
    // A press shows the pixel overlay and studies the pixel under it.
    EXPECT_TRUE(player.point(view, in_picture, StudyPointer::presses));
    EXPECT_NE(player.settings().overlays & overlay_pixel, 0u);
    EXPECT_EQ(player.settings().pixel.x, frame_pixel.x);
    EXPECT_EQ(player.settings().pixel.y, frame_pixel.y);
    // Resting elsewhere (the view changed under the pointer) moves it not.
    EXPECT_FALSE(player.point(view, elsewhere, StudyPointer::rests));
    EXPECT_EQ(player.settings().pixel.x, frame_pixel.x);
    EXPECT_TRUE(player.point(view, on_37, StudyPointer::moves));
    EXPECT_EQ(player.settings().pixel.x, frame_pixel.x);  // over the grid: the pixel stays
    EXPECT_TRUE(player.point(view, on_37, StudyPointer::leaves));
    EXPECT_FALSE(player.settings().lit.has_value());
}

// A click pins the pixel: the pointer moving over the picture, onto the
// palette's grid or any panel, or out of the view, leaves it; a second
// click unpins it there, and the pixel follows the pointer again. Over a
// panel (the panels are not the picture) the pointer studies no pixel.
TEST(StudyPlayer, AClickPinsThePixelAndNoPanelMovesIt) {
    const Timeline& timeline = default_run();
    StudyPlayer player(timeline);
    StudyOptions study;
    study.frame = 100;
    study.overlays = overlay_palette | overlay_pixel;
    ASSERT_EQ(player.start(study), "");
    const StudyView view = player.view(1920, 1080);
    ASSERT_TRUE(view.palette_grid.has_value());
    const PixelRect& p = view.picture;
    const auto frame_pixel = [&](StudyPoint at) { return StudyPoint{frame_column(p, at.x), frame_row(p, at.y)}; };
    const auto pixel_is = [&](StudyPoint want) {
        return player.settings().pixel.x == want.x && player.settings().pixel.y == want.y;
    };
    // A panel over the picture, and a point of it away from the grid.
    std::optional<StudyPoint> on_panel;
    for (const StudyPanelRect& panel : view.panels)
        for (int y = panel.rect.y; y < panel.rect.y + panel.rect.h && !on_panel; y += 4)
            for (int x = panel.rect.x; x < panel.rect.x + panel.rect.w && !on_panel; x += 4)
                if (frame_point_at(view, x, y) && !palette_colour_at(view, x, y)) on_panel = StudyPoint{x, y};
    ASSERT_TRUE(on_panel.has_value()) << "no panel lies over the picture";
    const StudyPoint middle{p.x + p.w / 2, p.y + p.h / 2}, near{p.x + p.w / 2 + 40, p.y + p.h / 2 + 30};
    const PixelRect g = *view.palette_grid;
    const StudyPoint on_grid{g.x + g.w / 2, g.y + g.h / 2};
    // Unpinned: the pixel follows the pointer over the picture, not over a panel.
    EXPECT_TRUE(player.point(view, near, StudyPointer::moves));
    EXPECT_TRUE(pixel_is(frame_pixel(near)));
    player.point(view, *on_panel, StudyPointer::moves);
    EXPECT_TRUE(pixel_is(frame_pixel(near))) << "a panel moved the pixel";
    player.point(view, *on_panel, StudyPointer::presses);
    EXPECT_FALSE(player.settings().pinned) << "a click on a panel pinned the pixel";
    // A click pins the pixel under it.
    EXPECT_TRUE(player.point(view, middle, StudyPointer::presses));
    EXPECT_TRUE(player.settings().pinned);
    EXPECT_TRUE(pixel_is(frame_pixel(middle)));
    EXPECT_NE(player.view_text().find(" (the cross; pinned)"), std::string::npos);
    for (const StudyPoint at : {near, *on_panel, on_grid}) player.point(view, at, StudyPointer::moves);
    EXPECT_TRUE(pixel_is(frame_pixel(middle)));
    EXPECT_TRUE(player.settings().lit.has_value()) << "over the grid a colour is lit, pinned or not";
    player.point(view, {-1, -1}, StudyPointer::leaves);
    EXPECT_TRUE(pixel_is(frame_pixel(middle)));
    // The keys move a pinned pixel; it stays pinned.
    player.apply({StudyCommand::pixel_right});
    EXPECT_TRUE(pixel_is({frame_pixel(middle).x + 1, frame_pixel(middle).y}));
    EXPECT_TRUE(player.settings().pinned);
    // A second click unpins it, and studies the pixel under it.
    EXPECT_TRUE(player.point(view, near, StudyPointer::presses));
    EXPECT_FALSE(player.settings().pinned);
    EXPECT_TRUE(pixel_is(frame_pixel(near)));
    player.point(view, middle, StudyPointer::moves);
    EXPECT_TRUE(pixel_is(frame_pixel(middle)));
}

// The first-open hint names `?` in the homes that ask for it, until the
// first command; it is no part of the view's text.
TEST(StudyPlayer, TheFirstOpenHintShowsUntilTheFirstCommand) {
    const Timeline& timeline = default_run();
    const auto hinted = [](const StudyView& view) {
        return std::count_if(view.panels.begin(), view.panels.end(),
                             [](const StudyPanelRect& p) { return p.title == study_hint; });
    };
    StudyPlayer player(timeline);
    EXPECT_EQ(player.hint(), study_hint);
    EXPECT_EQ(hinted(player.view(960, 720, {true, true})), 1);
    EXPECT_EQ(hinted(player.view(960, 720, {true, false})), 0) << "a home that does not ask";
    EXPECT_EQ(player.view(960, 720, {true, true}).text.find(study_hint), std::string::npos);
    // Pointing is no command; a key is, whatever it does.
    const StudyView view = player.view(960, 720, {true, true});
    player.point(view, {view.picture.x + 10, view.picture.y + 10}, StudyPointer::moves);
    EXPECT_EQ(player.hint(), study_hint);
    const std::uint64_t changes = player.changes();
    player.apply({StudyCommand::slower});
    player.apply({StudyCommand::faster});
    EXPECT_GT(player.changes(), changes) << "the view without the hint is a new view";
    EXPECT_EQ(player.hint(), "");
    EXPECT_EQ(hinted(player.view(960, 720, {true, true})), 0);
    // A jump (the page's scrub bar) is a command too.
    StudyPlayer scrubbed(timeline);
    scrubbed.jump(10);
    EXPECT_EQ(scrubbed.hint(), "");
}

TEST(StudyAddress, ReadsAndWritesTheViewAsThePagesAddressGivesIt) {
    const Timeline& timeline = default_run();
    for (const char* address :
         {"frame=412&overlay=faces,order", "frame=500&overlay=sort&step=3", "frame=title",
          "frame=100&overlay=pixel&pixel=40,120", "frame=7&overlay=faces,sort,pixel&step=0&pixel=0,199",
          "frame=30&experiment=no-cull", "frame=12&overlay=order&experiment=no-sort,no-cull",
          "frame=400&overlay=faces,pixel&pixel=5,6&experiment=glenz-fill",
          "frame=30&overlay=sort&step=2&experiment=no-cull&program-frame"}) {
        const Result<StudyOptions> study = parse_page_study_settings(address);
        ASSERT_TRUE(study) << address;
        StudyPlayer player(timeline);
        ASSERT_EQ(player.start(*study), "") << address;
        EXPECT_EQ(study_address(player.position(), player.settings()), address);
    }
    // The step only while the replay shows: without it the view is the frame.
    StudyPlayer player(timeline);
    player.jump(100);
    player.apply({StudyCommand::replay_back});
    EXPECT_NE(study_address(player.position(), player.settings()).find("&step="), std::string::npos);
    player.apply({StudyCommand::toggle_sort});
    EXPECT_EQ(study_address(player.position(), player.settings()), "frame=100");
    // The program's frame (W) only where an experiment is made: the address
    // read back shows what the view shows.
    player.apply({StudyCommand::toggle_program_frame});
    EXPECT_EQ(study_address(player.position(), player.settings()), "frame=100");
    player.apply({StudyCommand::next_experiment});
    const std::string address = study_address(player.position(), player.settings());
    EXPECT_EQ(address, "frame=100&experiment=no-sort&program-frame");
    StudyPlayer again(timeline);
    ASSERT_EQ(again.start(*parse_page_study_settings(address)), "");
    EXPECT_TRUE(again.settings().program_frame);
    EXPECT_EQ(again.view(640, 480).pixels, player.view(640, 480).pixels);
    player.apply({StudyCommand::toggle_program_frame});
    EXPECT_EQ(study_address(player.position(), player.settings()), "frame=100&experiment=no-sort");
    // A start from an address says all of it: no program's frame where it names none.
    ASSERT_EQ(again.start(*parse_page_study_settings("frame=100&experiment=no-sort")), "");
    EXPECT_FALSE(again.settings().program_frame);
}

}  // namespace
}  // namespace kalvorin::testing
