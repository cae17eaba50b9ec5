// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS's date and time: the machine's clock (the host's time, or the
// emulated time of runs that must repeat), moved by what a program set.
// Files are stamped with the same.
#include <ctime>

#include "cpu/z80.h"
#include "dos/disk_system.h"
#include "dos/dos_call.h"
#include "machine/machine.h"

namespace dos {

namespace {

constexpr int FirstYear = 1980, LastYear = 2099;
constexpr uint8_t Invalid = 0xFF;

// The DOS's moment: the clock's, plus what programs set.
bool Now(const Machine& m, std::tm& out) {
    std::tm clock{};
    if (!ClockTime(m, clock)) return false;
    const time_t moved = timegm(&clock) + time_t(m.dos.clockShift);
    return gmtime_r(&moved, &out) != nullptr;
}

// What the clock shows now, as a count of seconds comparable with timegm's.
time_t ClockSeconds(const Machine& m) {
    std::tm clock{};
    if (!ClockTime(m, clock)) return 0;
    return timegm(&clock);
}

bool DaysFit(int year, int month, int day) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < FirstYear || year > LastYear || month < 1 || month > 12 || day < 1) return false;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= Days[month - 1] + (month == 2 && leap);
}

void GetDate(DosCall& call) {
    std::tm t{};
    Now(call.m, t);
    call.cpu.HL.w = uint16_t(t.tm_year + 1900);
    call.cpu.DE.b.h = uint8_t(t.tm_mon + 1);
    call.cpu.DE.b.l = uint8_t(t.tm_mday);
    call.cpu.AF.b.h = uint8_t(t.tm_wday);
}

// Setting the date or the time moves the DOS's moment, not the clock.
void SetMoment(DosCall& call, const std::tm& wanted) {
    std::tm copy = wanted;
    call.m.dos.clockShift = int64_t(timegm(&copy)) - int64_t(ClockSeconds(call.m));
    Answer(call, 0);
}

void SetDate(DosCall& call) {
    const int year = call.cpu.HL.w, month = call.cpu.DE.b.h, day = call.cpu.DE.b.l;
    if (!DaysFit(year, month, day)) return Answer(call, Invalid);
    std::tm t{};
    Now(call.m, t);
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    SetMoment(call, t);
}

void GetTime(DosCall& call) {
    std::tm t{};
    Now(call.m, t);
    call.cpu.HL.b.h = uint8_t(t.tm_hour);
    call.cpu.HL.b.l = uint8_t(t.tm_min);
    call.cpu.DE.b.h = uint8_t(t.tm_sec);
    call.cpu.DE.b.l = 0;
}

void SetTime(DosCall& call) {
    const int hour = call.cpu.HL.b.h, minute = call.cpu.HL.b.l, second = call.cpu.DE.b.h;
    if (hour > 23 || minute > 59 || second > 59 || call.cpu.DE.b.l > 99) return Answer(call, Invalid);
    std::tm t{};
    Now(call.m, t);
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    SetMoment(call, t);
}

struct DateTimeEntry {
    uint8_t function;
    void (*serve)(DosCall& call);
};

constexpr DateTimeEntry DateTimeTable[] = {{0x2A, GetDate}, {0x2B, SetDate}, {0x2C, GetTime}, {0x2D, SetTime}};

}  // namespace

bool DateTimeFunction(DosCall& call, uint8_t function) {
    for (const DateTimeEntry& e : DateTimeTable)
        if (e.function == function) {
            e.serve(call);
            return true;
        }
    return false;
}

uint16_t DosDate(const Machine& m) {
    std::tm t{};
    if (!Now(m, t) || t.tm_year + 1900 < FirstYear) return 0x0021;   // 1 January 1980
    return uint16_t((t.tm_year + 1900 - FirstYear) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

uint16_t DosTime(const Machine& m) {
    std::tm t{};
    if (!Now(m, t)) return 0;
    return uint16_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

}  // namespace dos
