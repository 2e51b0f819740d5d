#pragma once
// The statuses the korvel process ends with, each with its one meaning. The manual page and
// --help are made from this table; the exports of every kind return these values.
#include <array>

namespace exitstatus {

enum Code : int {
    Done = 0,         // closed, raised the running station, exported, usage or version
    NotDone = 1,      // the station did not start, or the export found no table for its day
    BadArguments = 2, // the command line (or KORVEL_NOW) could not be used
    Unreadable = 3,   // the export's day table is there but cannot be read
    NotWritten = 4,   // the export's PDF could not be written
};

struct Entry {
    Code code;
    const char* meaning;
};

inline constexpr std::array<Entry, 5> kTable = {{
    {Done, "The station was closed (also by SIGTERM or SIGINT, the orderly way), a second "
           "start brought the station running in its working folder to the front, the report "
           "was exported, or the usage or version was printed."},
    {NotDone, "Nothing was done: the station found no display, or its working folder is in "
              "use by a station that did not answer within two seconds, or cannot be "
              "created; or the export found no table for its day (the message names the "
              "report)."},
    {BadArguments, "The arguments could not be used (the message says which)."},
    {Unreadable, "The export found its day's table but could not read it (the message says "
                 "why)."},
    {NotWritten, "The export could not write its PDF (the message names the path and the "
                 "reason)."},
}};

} // namespace exitstatus
