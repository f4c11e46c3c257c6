#include "install/diagnostics.h"
#include "install/repair.h"

#include <gtest/gtest.h>

namespace {
TEST(RepairNote, CountsOrSaysAllIsSound) {
    const struct {
        RepairCount count;
        const char* note;
    } cases[] = {
        {{.checked = 0, .mended = 0}, "כל הקבצים תקינים"},
        {{.checked = 5000, .mended = 0}, "כל הקבצים תקינים"},
        {{.checked = 12, .mended = 3}, "נבדקו 12 קבצים · תוקנו 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(repairNote(c.count), c.note);
}

TEST(UtcText, WritesTheCalendarTimeInUtc) {
    using namespace std::chrono;
    const struct {
        system_clock::time_point time;
        const char* text;
    } cases[] = {
        {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
        {sys_days{year{2026} / 12 / 20} + hours{20} + minutes{31} + seconds{5} + milliseconds{999},
         "2026-12-20T20:31:05Z"},
        {sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{59},
         "2024-02-29T23:59:59Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(utcText(c.time), c.text);
}
}  // namespace
