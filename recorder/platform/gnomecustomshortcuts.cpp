/*
 * Writes keyboard shortcuts into GNOME's settings through GSettings: one entry per shortcut at its
 * own path, plus a list that names the paths. add() fills the entries first and then sets the
 * list, while areListed() compares paths and leaves the entries' contents unread. Both ask
 * isAvailable() first, because g_settings_new ends the program when a schema is not installed.
 */
#include "platform/gnomecustomshortcuts.h"

#include "platform/shortcutkeynames.h"

// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>
#include <vector>

namespace
{

const char kListSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
const char kListKey[] = "custom-keybindings";
const char kEntrySchema[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
const char kEntryFolder[] = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

struct SchemaDeleter {
    void operator()(GSettingsSchema *schema) const { g_settings_schema_unref(schema); }
};
struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct StringsDeleter {
    void operator()(gchar **strings) const { g_strfreev(strings); }
};
struct StringDeleter {
    void operator()(gchar *string) const { g_free(string); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaDeleter>;
using Settings = std::unique_ptr<GSettings, ObjectDeleter>;

Schema lookup(const char *id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    // TRUE searches the parent schema sources too. The default source stays GLib's own, while the
    // schema found is a reference the caller's Schema releases.
    return Schema(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

// The same id gives the same path, so a second add() rewrites its entry instead of making another:
// "area" ends in custom-keybindings/mirelcap-area/. GSettings requires the closing slash.
QByteArray pathOf(const QString &id)
{
    return kEntryFolder + QStringLiteral("mirelcap-%1/").arg(id).toUtf8();
}

QByteArrayList listedPaths(GSettings *list)
{
    std::unique_ptr<gchar *, StringsDeleter> paths(g_settings_get_strv(list, kListKey));
    QByteArrayList result;
    for (gchar **path = paths.get(); path && *path; ++path)
        result.append(*path);
    return result;
}

// GTK's accelerator text: "<Control><Shift>F6".
QByteArray acceleratorOf(const QKeySequence &sequence)
{
    return ShortcutKeyNames::of(sequence, {"<Control>", "<Alt>", "<Shift>", "<Super>"})
        .join(QString())
        .toUtf8();
}

// The command as the settings daemon splits it (shell quoting).
QByteArray commandLineOf(const QStringList &command)
{
    QByteArrayList words;
    for (const QString &word : command) {
        // Each word is quoted by itself, so a space inside it does not split it: /opt/my app and
        // --now become '/opt/my app' '--now'.
        std::unique_ptr<gchar, StringDeleter> quoted(g_shell_quote(word.toUtf8().constData()));
        words.append(quoted.get());
    }
    return words.join(' ');
}

} // namespace

bool GnomeCustomShortcuts::isAvailable()
{
    const Schema list = lookup(kListSchema);
    return list && g_settings_schema_has_key(list.get(), kListKey) && lookup(kEntrySchema);
}

bool GnomeCustomShortcuts::add(const QList<Shortcut> &shortcuts)
{
    if (!isAvailable())
        return false;
    Settings list(g_settings_new(kListSchema));
    QByteArrayList paths = listedPaths(list.get());
    for (const Shortcut &shortcut : shortcuts) {
        const QByteArray path = pathOf(shortcut.id);
        Settings entry(g_settings_new_with_path(kEntrySchema, path.constData()));
        g_settings_set_string(entry.get(), "name", shortcut.name.toUtf8().constData());
        g_settings_set_string(entry.get(), "command", commandLineOf(shortcut.command).constData());
        g_settings_set_string(entry.get(), "binding", acceleratorOf(shortcut.key).constData());
        if (!paths.contains(path))
            paths.append(path);
    }
    // These pointers look into the byte arrays of paths, which must stay alive and unchanged until
    // the list is set. GLib finds the end by the closing null.
    std::vector<const gchar *> strings;
    for (const QByteArray &path : qAsConst(paths))
        strings.push_back(path.constData());
    strings.push_back(nullptr);
    // This replaces the whole list, so the paths read above, those of other programs included, go
    // back in their old order.
    g_settings_set_strv(list.get(), kListKey, strings.data());
    // Written through to the settings store before the recorder may end.
    g_settings_sync();
    return true;
}

bool GnomeCustomShortcuts::areListed(const QStringList &ids)
{
    if (!isAvailable())
        return false;
    Settings list(g_settings_new(kListSchema));
    const QByteArrayList paths = listedPaths(list.get());
    // With no ids the answer is true once the schemas are there.
    for (const QString &id : ids)
        if (!paths.contains(pathOf(id)))
            return false;
    return true;
}
