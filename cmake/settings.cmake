# Who the program is: the one place for its version, release date, maker and
# site. Everything that carries them (the About window, the Windows version
# record and manifest, the AppStream metadata, the Debian changelog, the
# manual page, the installers) is configured from these values, and the
# tests read the configured files instead of retyping them.
#
# The title and the version are the project's: project(Voltrane VERSION ...)
# in the top-level CMakeLists.txt. The title is the caption of the windows and
# boxes, the name of the desktop entry, the AppStream component, the Windows
# version record, manifest and installer, and the title a second copy on
# Windows finds the running window by; everything takes it from PROJECT_NAME.

# The name of the marker a running copy holds on Windows (the named object):
# copies of different names do not see each other. On Linux the application
# id below is the marker: the program's name on the session bus.
set(VOLTRANE_MARKER_NAME "VoltraneMapKelvor")

# Written as it is into C strings, XML, the resource script and the manifest's
# assembly name: a plain name.
if(NOT PROJECT_NAME MATCHES "^[A-Za-z][A-Za-z0-9]*$")
    message(FATAL_ERROR "The project's name, the program's title, must be letters and digits, got '${PROJECT_NAME}'")
endif()

# The release of this version, as YYYY-MM-DD.
set(VOLTRANE_RELEASE_DATE "2014-05-24")

set(VOLTRANE_MAKER "Voltrane developers" CACHE STRING "The maker named in the program's metadata")
set(VOLTRANE_COPYRIGHT "Copyright (C) 2014 Voltrane developers" CACHE STRING
    "The copyright line of the program's metadata")
set(VOLTRANE_SITE_URL "https://example.org/voltrane" CACHE STRING
    "The developer site the About window links to (an https URL)")
set(VOLTRANE_SITE_DOMAIN "example.org" CACHE STRING
    "The site's domain as the About window's link shows it")
set(VOLTRANE_AUTHOR_LINE "Разработка: авторы Voltrane" CACHE STRING
    "The authorship line of the About window")
set(VOLTRANE_MAINTAINER "Voltrane developers <voltrane@example.org>" CACHE STRING
    "Who answers for the package: 'Name <email>', as in the .deb's Maintainer field and changelog")
set(VOLTRANE_APP_ID "org.example.voltrane" CACHE STRING
    "The application id (reverse DNS): the session bus name, desktop entry, D-Bus service and AppStream id")
set(VOLTRANE_SCREENSHOT_URL "https://example.org/voltrane/screenshot.png" CACHE STRING
    "Where software centres fetch the screenshot from")

# The link is opened by the desktop's browser: only a plain https address.
if(NOT VOLTRANE_SITE_URL MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[A-Za-z0-9._~!$&'()*+,;=:@%/?#-]*)?$")
    message(FATAL_ERROR "VOLTRANE_SITE_URL must be an https URL, got '${VOLTRANE_SITE_URL}'")
endif()
# The domain as a pattern: its dots stand for dots only.
string(REPLACE "." "\\." _site_domain_pattern "${VOLTRANE_SITE_DOMAIN}")
if(NOT VOLTRANE_SITE_DOMAIN MATCHES "^[A-Za-z0-9.-]+$"
   OR NOT VOLTRANE_SITE_URL MATCHES "^https://([^/:]*\\.)?${_site_domain_pattern}([/:].*)?$")
    message(FATAL_ERROR "VOLTRANE_SITE_DOMAIN '${VOLTRANE_SITE_DOMAIN}' must be the host of VOLTRANE_SITE_URL or a domain above it")
endif()
if(NOT VOLTRANE_MAINTAINER MATCHES "^[^<>@,\n]*[^<>@, \n] <[^<>@ \n]+@[A-Za-z0-9.-]+\\.[A-Za-z]+>$")
    message(FATAL_ERROR "VOLTRANE_MAINTAINER must read 'Name <user@host.domain>', got '${VOLTRANE_MAINTAINER}'")
endif()
# The application id is the program's well-known name on the session bus and,
# with its dots as slashes, its object path: two or more elements of letters,
# digits and underscores, none starting with a digit (the hyphen a bus name
# allows has no place in a path), 255 characters at most.
string(LENGTH "${VOLTRANE_APP_ID}" _app_id_length)
if(NOT VOLTRANE_APP_ID MATCHES "^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$" OR _app_id_length GREATER 255)
    message(FATAL_ERROR "VOLTRANE_APP_ID must be a bus name like org.example.app (letters, digits, underscores), got '${VOLTRANE_APP_ID}'")
endif()
if(NOT VOLTRANE_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "VOLTRANE_RELEASE_DATE must read YYYY-MM-DD, got '${VOLTRANE_RELEASE_DATE}'")
endif()

# The forms the carriers need.
# The About window's date, day.month.year.
set(VOLTRANE_RELEASE_DATE_DMY "${CMAKE_MATCH_3}.${CMAKE_MATCH_2}.${CMAKE_MATCH_1}")
# A Debian changelog's date (RFC 5322), and a Windows version of four parts.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${VOLTRANE_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE VOLTRANE_RELEASE_DATE_RFC OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _date_failed)
if(_date_failed AND UNIX AND NOT APPLE)
    # The Debian changelog needs it; GNU date fails only on a day the
    # calendar does not have.
    message(FATAL_ERROR "VOLTRANE_RELEASE_DATE '${VOLTRANE_RELEASE_DATE}' is not a day of the calendar")
elseif(_date_failed)
    set(VOLTRANE_RELEASE_DATE_RFC "")  # no Debian changelog on this platform
endif()
set(VOLTRANE_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(VOLTRANE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

# The settings as C string literals (UTF-8) for the configured headers.
foreach(setting VOLTRANE_SITE_URL VOLTRANE_SITE_DOMAIN VOLTRANE_AUTHOR_LINE VOLTRANE_MAKER)
    string(REPLACE "\\" "\\\\" escaped "${${setting}}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    set(${setting}_ESCAPED "${escaped}")
endforeach()
