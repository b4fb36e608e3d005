#include "guard/applicationservice.h"

#include "guard/busconnection.h"

#include <QSocketNotifier>
#include <QTimer>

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
    return isWindowlessPlatform(std::string_view(platform, std::strcspn(platform, ";:")));
}

bool isWindowlessPlatform(std::string_view platformName)
{
    const std::string name(platformName);
    return strcasecmp(name.c_str(), "offscreen") == 0 || strcasecmp(name.c_str(), "minimal") == 0;
}

bool isDisplayName(const char *name, std::size_t length)
{
    if (length == 0 || length > kDisplayNameMax)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (name[i] <= 0x20 || name[i] > 0x7e)
            return false;
    return true;
}

std::string normalizedXDisplay(std::string_view name)
{
    // [protocol/][host]:number[.screen]; a local display's host is empty
    // or "unix".
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos)
        return std::string(name);
    std::string_view host = name.substr(0, colon);
    if (host.substr(0, 5) == "unix/")
        host.remove_prefix(5);
    if (host == "unix")
        host = {};
    std::string_view number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    return std::string(host) + ':' + std::string(number);
}

std::string xDisplayOf(int argc, char **argv)
{
    // As Qt's X11 platform reads it: the last -display or --display with a
    // value, else the environment.
    const char *display = std::getenv("DISPLAY");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            display = argv[++i];
    if (!display)
        return {};
    const std::string normalized = normalizedXDisplay(display);
    return isDisplayName(normalized.data(), normalized.size()) ? normalized : std::string();
}

bool isStartupValue(const char *value, std::size_t length)
{
    if (length == 0 || length > kStartupValueMax)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (value[i] < 0x20 || value[i] > 0x7e)
            return false;
    return true;
}

namespace {

// Activate calls held at most during one interval; beyond them a flood is
// answered at once (the bring-to-front is coming anyway), so memory stays flat.
constexpr std::size_t kHeldMax = 64;
// Caller checks without an answer yet: more only on a bus that does not
// answer, and then no check more is sent.
constexpr std::size_t kChecksMax = 16;

// The string values of platform data (a{sv}) for key, or empty; empty as
// well for a value not to pass on (isStartupValue).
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
        const std::size_t length = std::strlen(value);
        return isStartupValue(value, length) ? QByteArray(value, static_cast<qsizetype>(length)) : QByteArray();
    }
    return {};
}

}  // namespace

namespace {

DBusHandlerResult replyFilter(DBusConnection *, DBusMessage *message, void *self)
{
    return static_cast<ApplicationService *>(self)->handleReply(message) ? DBUS_HANDLER_RESULT_HANDLED
                                                                          : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

}  // namespace

ApplicationService::ApplicationService(std::shared_ptr<BusConnection> bus, const char *appId, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), appId_(appId), path_(objectPathOf(appId))
{
    if (!bus_)
        return;
    connection_ = bus_->connection;
    static const DBusObjectPathVTable table = {
        nullptr,
        [](DBusConnection *, DBusMessage *message, void *self) {
            return static_cast<ApplicationService *>(self)->handle(message) ? DBUS_HANDLER_RESULT_HANDLED
                                                                            : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        },
        nullptr, nullptr, nullptr, nullptr};
    if (!dbus_connection_register_object_path(connection_, path_.c_str(), &table, this)
        || !dbus_connection_add_filter(connection_, replyFilter, this, nullptr)) {
        dbus_connection_unregister_object_path(connection_, path_.c_str());
        connection_ = nullptr;
        return;
    }
    interval_ = new QTimer(this);
    interval_->setSingleShot(true);
    interval_->setInterval(kActivateInterval);
    connect(interval_, &QTimer::timeout, this, &ApplicationService::endInterval);
    int fd = -1;
    if (!dbus_connection_get_unix_fd(connection_, &fd))
        return;
    // Woken by the bus only: nothing runs while no one calls.
    reader_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &ApplicationService::dispatch);
    writer_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    writer_->setEnabled(false);
    connect(writer_, &QSocketNotifier::activated, this, &ApplicationService::dispatch);
    // Calls that came in while the program started are in the connection's
    // queue already, and the socket may not wake us for them.
    QMetaObject::invokeMethod(this, &ApplicationService::dispatch, Qt::QueuedConnection);
}

ApplicationService::~ApplicationService()
{
    if (!connection_)
        return;
    close();
    dbus_connection_remove_filter(connection_, replyFilter, this);
    dbus_connection_unregister_object_path(connection_, path_.c_str());
}

void ApplicationService::setDisplayName(const std::string &display)
{
    display_ = isDisplayName(display.data(), display.size()) ? display : std::string();
}

void ApplicationService::dispatch()
{
    if (!connection_)
        return;
    dbus_connection_read_write(connection_, 0);
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    flush();
    if (!dbus_connection_get_is_connected(connection_)) {
        // The bus has gone: nothing more will come.
        if (reader_)
            reader_->setEnabled(false);
        if (writer_)
            writer_->setEnabled(false);
    }
}

void ApplicationService::flush()
{
    // Every reply, libdbus's own (Ping, unknown methods) as well as ours,
    // goes out now and not with the next call that wakes us; as much as the
    // socket takes without waiting, the rest when it is writable again. A
    // blocking flush would hold the window on a bus that does not read.
    for (int i = 0; i < 64 && dbus_connection_has_messages_to_send(connection_); ++i)
        if (!dbus_connection_read_write(connection_, 0))
            break;
    if (writer_)
        writer_->setEnabled(dbus_connection_get_is_connected(connection_)
                            && dbus_connection_has_messages_to_send(connection_));
    // What the writing read along waits in libdbus's queue, where the socket
    // does not wake us for it.
    if (dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS)
        QMetaObject::invokeMethod(this, &ApplicationService::dispatch, Qt::QueuedConnection);
}

void ApplicationService::close()
{
    if (!connection_ || closing_)
        return;
    closing_ = true;
    if (interval_)
        interval_->stop();
    // ReleaseName before any answer: the bus handles our messages in order,
    // so a start that reads our error finds the name passed on already.
    DBusMessage *release =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ReleaseName");
    const char *name = appId_.c_str();
    if (release && dbus_message_append_args(release, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        dbus_message_set_no_reply(release, TRUE);
        dbus_connection_send(connection_, release, nullptr);
    }
    if (release)
        dbus_message_unref(release);
    for (const Held &call : held_)
        answer(call.get(), false);
    held_.clear();
    checks_.clear();
    flush();
}

void ApplicationService::answer(DBusMessage *call, bool taken)
{
    DBusMessage *reply = taken ? dbus_message_new_method_return(call)
                               : dbus_message_new_error(call, DBUS_ERROR_FAILED, "The program is closing");
    const char *display = display_.c_str();
    if (reply && taken && fromAnotherDisplay(call))
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &display, DBUS_TYPE_INVALID);
    if (reply) {
        dbus_connection_send(connection_, reply, nullptr);
        dbus_message_unref(reply);
    }
}

bool ApplicationService::fromAnotherDisplay(DBusMessage *call) const
{
    if (display_.empty())
        return false;
    const QByteArray theirs = platformString(call, kDisplayKey);
    return !theirs.isEmpty() && isDisplayName(theirs.constData(), static_cast<std::size_t>(theirs.size()))
           && normalizedXDisplay(theirs.toStdString()) != display_;
}

void ApplicationService::checkCallerThenActivate(DBusMessage *call)
{
    // A start that gave up on us waiting has its own window by now, or has
    // ended: the focus stays where the user has put it since. The check goes
    // out before our answer: the bus handles both in order, so it sees the
    // caller as it was before the answer let it go.
    const char *caller = dbus_message_get_sender(call);
    if (!caller || checks_.size() >= kChecksMax)
        return;
    DBusMessage *check =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner");
    dbus_uint32_t serial = 0;
    if (check && dbus_message_append_args(check, DBUS_TYPE_STRING, &caller, DBUS_TYPE_INVALID)
        && dbus_connection_send(connection_, check, &serial))
        checks_[serial] = Request{fromAnotherDisplay(call) ? QByteArray() : platformString(call, "desktop-startup-id"),
                                  platformString(call, "activation-token")};
    if (check)
        dbus_message_unref(check);
}

bool ApplicationService::handleReply(DBusMessage *message)
{
    const int type = dbus_message_get_type(message);
    if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR)
        return false;
    const auto check = checks_.find(dbus_message_get_reply_serial(message));
    if (check == checks_.end())
        return false;
    const Request request = std::move(check->second);
    checks_.erase(check);
    dbus_bool_t present = FALSE;
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN
        && dbus_message_get_args(message, nullptr, DBUS_TYPE_BOOLEAN, &present, DBUS_TYPE_INVALID) && present
        && !closing_)
        emit activationRequested(request.startupId, request.activationToken);
    return true;
}

void ApplicationService::endInterval()
{
    if (held_.empty() || closing_)
        return;
    // One bring-to-front for all that came meanwhile, for the latest start:
    // its startup id is the launcher's newest.
    checkCallerThenActivate(held_.back().get());
    for (const Held &call : held_)
        answer(call.get(), true);
    held_.clear();
    flush();
    interval_->start();
}

bool ApplicationService::handle(DBusMessage *message)
{
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL
        || !dbus_message_has_interface(message, kApplicationInterface))
        return false;
    if (dbus_message_has_member(message, "Activate") && dbus_message_has_signature(message, "a{sv}")) {
        const char *sender = dbus_message_get_sender(message);
        const char *self = dbus_bus_get_unique_name(connection_);
        if (sender && self && std::strcmp(sender, self) == 0) {
            // This copy's own, sent with its request for the name before it
            // knew the name would be its: no one waits for it.
        } else if (closing_) {
            answer(message, false);
        } else if (interval_->isActive()) {
            // Answered when the interval ends, or with an error should the
            // copy close before.
            if (held_.size() >= kHeldMax) {
                answer(held_.front().get(), true);
                held_.erase(held_.begin());
            }
            dbus_message_ref(message);
            held_.emplace_back(message, &dbus_message_unref);
        } else {
            checkCallerThenActivate(message);
            answer(message, true);
            interval_->start();
        }
        return true;
    }
    if (dbus_message_has_member(message, "Open") || dbus_message_has_member(message, "ActivateAction")) {
        DBusMessage *reply =
            dbus_message_new_error(message, DBUS_ERROR_NOT_SUPPORTED, "The program opens no files and has no actions");
        if (reply) {
            dbus_connection_send(connection_, reply, nullptr);
            dbus_message_unref(reply);
        }
        return true;
    }
    return false;  // libdbus answers "unknown method"
}

}  // namespace voltrane::guard
