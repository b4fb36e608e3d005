#pragma once

#include <dbus/dbus.h>

#include <string>

// An org.freedesktop.Application.Activate call, as a desktop makes it: to
// `destination` (a bus name, well-known or unique) at `path`, its platform
// data empty or holding one desktop-startup-id. The caller owns the message.
// Shared by the tests that call the running copy (the guard's test and the
// whole-program tests' bus caller).
inline DBusMessage *activateCall(const char *destination, const char *path, const std::string &startupId = {})
{
    DBusMessage *call = dbus_message_new_method_call(destination, path, "org.freedesktop.Application", "Activate");
    DBusMessageIter args, dict, entry, variant;
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (!startupId.empty()) {
        const char *key = "desktop-startup-id";
        const char *value = startupId.c_str();
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant);
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&args, &dict);
    return call;
}
