/*
 * Parses the command-line options for races, shared links and the track of the day, and does the
 * calendar arithmetic behind a day's date. Options are taken one at a time into the shared
 * Options, with a fault text for a bad value. Conflicts between options are a separate check,
 * meant for when all of them are known, since their order is free. A date has to pass IsDate
 * before DayNumber can be trusted with it.
 */
#include "app/race_options.h"

#include "engine/message.h"

namespace Project::App {

namespace {

// Gives -1 at the first character that is no digit. The caller makes sure that `from + count`
// stays within `s`.
int Digits(const std::string& s, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

bool Leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

// The length is tested first, so the indexing and Digits stay in bounds. A -1 from Digits fails
// the lower limits of year, month or day.
bool IsDate(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    const int year = Digits(date, 0, 4), month = Digits(date, 5, 2), day = Digits(date, 8, 2);
    if (year < 2000 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int last = kDays[month - 1] + (month == 2 && Leap(year) ? 1 : 0);
    return day <= last;
}

long DayNumber(const std::string& date) {
    // Days from the civil date (Howard Hinnant's algorithm), counted from 1970-01-01.
    long y = Digits(date, 0, 4);
    const long m = Digits(date, 5, 2), d = Digits(date, 8, 2);
    // Years are counted from March, so a leap day comes last: 2000-02-29 belongs to year 1999.
    y -= m <= 2;
    const long era = y / 400;
    const long yoe = y - era * 400;
    // March becomes month 0 and February month 11, so 1 March gives day 0 of its year.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2000-03-01, era is 5 and doe 0: 5 * 146097 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}

bool ParseRaceOption(const std::vector<std::string>& args, size_t& i, Options& o,
                     std::string& fault) {
    const std::string& a = args[i];
    // Moves `i` only when an argument follows; otherwise `out` keeps what it held.
    auto value = [&](std::string& out) {
        if (i + 1 >= args.size()) return false;
        out = args[++i];
        return true;
    };
    if (a == "--share") {
        o.share = true;
    } else if (a == "--share-url") {
        // The run travels in the link's fragment, so the address may not bring a '#' of its own.
        if (!value(o.shareUrl) || o.shareUrl.empty() || o.shareUrl.find('#') != std::string::npos)
            fault = "--share-url needs the page's address, without a '#'";
    } else if (a == "--race") {
        if (!value(o.race) || o.race.empty()) fault = "--race needs a link or a file holding one";
    } else if (a == "--daily") {
        if (!value(o.daily) || !IsDate(o.daily))
            fault = "--daily needs a day as YYYY-MM-DD (from 2000), got '" +
                    Engine::Excerpt(o.daily) + "'";
    } else {
        return false;
    }
    // True also for a bad value, so the caller has to look at `fault` as well.
    return true;
}

std::string CheckRaceOptions(const Options& o) {
    if (!o.race.empty() && !o.daily.empty())
        return "--race and --daily each name a track; give one of them";
    if ((!o.race.empty() || !o.daily.empty()) && o.RunMode() == Mode::Endless)
        return std::string(o.race.empty() ? "--daily" : "--race") +
               " plays a level; drop --mode endless";
    // Tests whether a seed was given, not its value, so --seed 0 conflicts too.
    if ((!o.race.empty() || !o.daily.empty()) && o.seed)
        return std::string(o.race.empty() ? "--daily" : "--race") +
               " chooses the track's seed; drop --seed";
    if (o.share && o.RunMode() == Mode::Endless)
        return "--share shares a level's run; the endless scroller's runs cannot be raced";
    if (o.share && o.soak) return "--share shares one run; drop --soak";
    return {};
}

std::string RaceUsage() {
    return "  --share         print the link of the run just played (the last of --runs): the\n"
           "                  whole run in the link's fragment, for a friend to race; the\n"
           "                  end panels get a Share button\n"
           "  --share-url URL the page's address that --share's link starts with\n"
           "                  (default http://127.0.0.1:8080/)\n"
           "  --race LINK     race the run that LINK (or a file holding it) carries: the\n"
           "                  sender's track, with the sender's run beside yours\n"
           "  --daily DATE    play the track of the day DATE (YYYY-MM-DD)\n";
}

}  // namespace Project::App
