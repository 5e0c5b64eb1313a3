/* Types keys and clicks into a KWin Wayland session as a person would,
 * through KWin's fake-input protocol: "fakeinput key CODE..." (Linux key
 * codes, each pressed and released) or "fakeinput click X Y". */
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

/* Filled in by global() during the first roundtrip; still null afterwards when the compositor does
   not offer the protocol. */
static struct org_kde_kwin_fake_input *fake_input;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    /* Version 4 brought the keyboard_key request. A newer compositor is bound at 4 too, the
       version this program is written for. */
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: fakeinput key CODE... | fakeinput click X Y\n");
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fakeinput: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    /* Returns once the compositor has answered everything sent so far, so its globals have been
       announced and global() has run for them. */
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "fakeinput: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    /* Has to precede the input requests: KWin ignores those of a client that has not
       authenticated. */
    org_kde_kwin_fake_input_authenticate(fake_input, "tests", "drive the desktop");
    if (strcmp(argv[1], "key") == 0) {
        for (int i = 2; i < argc; ++i) {
            /* Base 0 takes decimal and hexadecimal alike: 28 and 0x1c are the same key. */
            const uint32_t code = (uint32_t)strtoul(argv[i], NULL, 0);
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, 1);
            /* Makes sure the press has been handled before the release is sent. */
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, 0);
            wl_display_roundtrip(display);
        }
    } else if (strcmp(argv[1], "click") == 0 && argc == 4) {
        /* The button request carries no position, so the pointer is moved first. */
        org_kde_kwin_fake_input_pointer_motion_absolute(
            fake_input, wl_fixed_from_int(atoi(argv[2])), wl_fixed_from_int(atoi(argv[3])));
        wl_display_roundtrip(display);
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, 1);
        wl_display_roundtrip(display);
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, 0);
    } else {
        fprintf(stderr, "fakeinput: unknown command %s\n", argv[1]);
        return 2;
    }
    /* Requests wait in a buffer until sent. Without this, disconnecting could lose the button's
       release and leave it held down. */
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
