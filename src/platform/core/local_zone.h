#pragma once

// Every local-time conversion makes Qt ask the C library to re-read the zone. With TZ unset,
// glibc then checks /etc/localtime on the file system each time: a list of thousands of dated
// rows spends most of its load in those checks. Naming that same file in TZ once, at start,
// keeps the zone and lets the library read it a single time. A TZ already set is left alone,
// and elsewhere than glibc nothing changes.
namespace LocalZone {

void readOnce();

} // namespace LocalZone
