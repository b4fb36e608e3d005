#include "guard/applicationservice.h"

#include <QSocketNotifier>

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>

namespace voltrane::guard {

std::string objectPathOf(const char *appId)
{
    std::string path = std::string("/") + appId;
    for (char &c : path)
        if (c == '.')
            c = '/';
    return path;
}

bool platformShowsNoWindow(int argc, char **argv)
{
    // Qt takes the last -platform argument, then the environment; of a list
    // ("offscreen;xcb") the first entry, and of an entry its name before any
    // ":options". Names in any case, as Qt compares them.
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[++i];
    if (!platform)
        return false;
    const std::string name(platform, std::strcspn(platform, ";:"));
    return strcasecmp(name.c_str(), "offscreen") == 0 || strcasecmp(name.c_str(), "minimal") == 0;
}

namespace {

// The string values of platform data (a{sv}) for key, or empty.
QByteArray platformString(DBusMessage *message, const char *key)
{
    DBusMessageIter args, dict;
    if (!dbus_message_iter_init(message, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
        return {};
    for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&dict, &entry);
        const char *name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        if (std::strcmp(name, key) != 0 || !dbus_message_iter_next(&entry))
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRING)
            continue;
        const char *value = nullptr;
        dbus_message_iter_get_basic(&variant, &value);
        return QByteArray(value);
    }
    return {};
}

}  // namespace

ApplicationService::ApplicationService(std::shared_ptr<DBusConnection> bus, const char *appId, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), path_(objectPathOf(appId))
{
    if (!bus_)
        return;
    static const DBusObjectPathVTable table = {
        nullptr,
        [](DBusConnection *, DBusMessage *message, void *self) {
            return static_cast<ApplicationService *>(self)->handle(message) ? DBUS_HANDLER_RESULT_HANDLED
                                                                            : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        },
        nullptr, nullptr, nullptr, nullptr};
    if (!dbus_connection_register_object_path(bus_.get(), path_.c_str(), &table, this))
        return;
    int fd = -1;
    if (!dbus_connection_get_unix_fd(bus_.get(), &fd))
        return;
    // Woken by the bus only: nothing runs while no one calls.
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ApplicationService::dispatch);
    // Calls that came in while the program started are in the connection's
    // queue already, and the socket may not wake us for them.
    QMetaObject::invokeMethod(this, &ApplicationService::dispatch, Qt::QueuedConnection);
}

ApplicationService::~ApplicationService()
{
    if (bus_)
        dbus_connection_unregister_object_path(bus_.get(), path_.c_str());
}

void ApplicationService::dispatch()
{
    DBusConnection *bus = bus_.get();
    dbus_connection_read_write(bus, 0);
    while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (!dbus_connection_get_is_connected(bus) && notifier_)
        notifier_->setEnabled(false);  // the bus has gone: nothing more will come
}

bool ApplicationService::handle(DBusMessage *message)
{
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL
        || !dbus_message_has_interface(message, kApplicationInterface))
        return false;
    DBusMessage *reply = nullptr;
    bool activateNow = false;
    if (dbus_message_has_member(message, "Activate") && dbus_message_has_signature(message, "a{sv}")) {
        // A start that gave up on us waiting has its own window by now, or
        // has ended: the focus stays where the user has put it since.
        const char *caller = dbus_message_get_sender(message);
        DBusError error;
        dbus_error_init(&error);
        activateNow = caller && dbus_bus_name_has_owner(bus_.get(), caller, &error);
        dbus_error_free(&error);
        reply = dbus_message_new_method_return(message);
    } else if (dbus_message_has_member(message, "Open") || dbus_message_has_member(message, "ActivateAction")) {
        reply = dbus_message_new_error(message, DBUS_ERROR_NOT_SUPPORTED, "The program opens no files and has no actions");
    } else {
        return false;  // libdbus answers "unknown method"
    }
    if (reply) {
        dbus_connection_send(bus_.get(), reply, nullptr);
        dbus_connection_flush(bus_.get());
        dbus_message_unref(reply);
    }
    if (activateNow)
        emit activationRequested(platformString(message, "desktop-startup-id"),
                                 platformString(message, "activation-token"));
    return true;
}

}  // namespace voltrane::guard
