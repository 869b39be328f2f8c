/* keyhook: global recording hotkeys on X11.
 *
 * The function keys F9, F10, F11 and F12 are grabbed on the root window of
 * the X server named by DISPLAY, so they reach the program whichever window
 * has the keyboard (a game in front, say). Each press of a grabbed key is
 * written as one KeyHookEvent record to a descriptor the program owns; the
 * program reads the record on its own thread and decodes it with
 * GetKeyEventResult.
 *
 *   InstallKeyHook      connects to the X server, starts the hook's thread
 *   AddKeyEntry         names the descriptor and the modifiers to grab with;
 *                       called again it replaces the entry and grabs anew at once
 *   GetKeyEventResult   decodes one record into a tagKeyResultA
 *   UninstallKeyHook    releases every key, stops the thread, disconnects
 *   FormatKeyHookError  text for a code
 *
 * Every call but FormatKeyHookError returns 0 or a KEYHOOK_ERR_* code. The
 * calls may come from any thread; they are serialised inside.
 *
 * Delivery. There are no window messages here: the "window handle" of the
 * key entry is a file descriptor instead, the write end of a pipe (or a
 * socket) the program made, open for writing and O_NONBLOCK. The library
 * keeps a duplicate of it until the entry is replaced or the hook
 * uninstalled, so the program may close its own copy whenever it likes. For
 * every key press one whole KeyHookEvent is written with one write() (far
 * below PIPE_BUF, so records never interleave or split). A write that would
 * block (the program is not reading) or that fails (the read end is closed)
 * drops that event; the hook's thread never waits for the program.
 *
 * Which presses: a held key counts once (auto-repeat is dropped), releases
 * give nothing, and Caps Lock and Num Lock neither stop a key from being
 * caught nor show in its flags. Grabs are all or nothing: when the X server
 * refuses one (another program holds that key combination), AddKeyEntry
 * releases the ones it made, no key stays grabbed (an earlier entry is gone
 * too) and FormatKeyHookError names the combination that was taken.
 *
 * Ctrl+Alt+F-keys switch virtual terminals on stock X keymaps: a member who
 * picks that combination will find the X server taking them first.
 *
 * Wayland: an X11 grab sees only the keys typed into X11 windows, so
 * InstallKeyHook refuses a Wayland session (WAYLAND_DISPLAY set or
 * XDG_SESSION_TYPE=wayland) instead of seeming to work. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define KEYHOOK_API __attribute__((visibility("default")))
#else
#define KEYHOOK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KEYHOOK_OK = 0,
    KEYHOOK_ERR_NO_DISPLAY = 9101,    /* DISPLAY is not set: no X server to take keys from */
    KEYHOOK_ERR_CONNECT = 9102,       /* the X server named by DISPLAY cannot be reached */
    KEYHOOK_ERR_WAYLAND = 9103,       /* a Wayland session: X11 grabs would miss most keys */
    KEYHOOK_ERR_INSTALLED = 9104,     /* InstallKeyHook twice without UninstallKeyHook */
    KEYHOOK_ERR_NOT_INSTALLED = 9105, /* AddKeyEntry before InstallKeyHook */
    KEYHOOK_ERR_ENTRY = 9106,         /* no entry, or unknown modifier flags in it */
    KEYHOOK_ERR_DESCRIPTOR = 9107,    /* the entry's descriptor is not open for writing or blocks */
    KEYHOOK_ERR_KEY_TAKEN = 9108,     /* another program holds a key combination */
    KEYHOOK_ERR_GRAB = 9109,          /* the X server refused a grab otherwise, or went away */
    KEYHOOK_ERR_RESULT = 9110,        /* no result block, or one smaller than tagKeyResultA */
    KEYHOOK_ERR_EVENT = 9111,         /* wParam and lParam do not come from a KeyHookEvent */
    KEYHOOK_ERR_RESOURCES = 9112      /* no memory, pipe or thread to be had */
};

/* Modifier flags, in tagKeyEntry.modifiers and tagKeyResultA.modifiers. */
#define KEYHOOK_MOD_ALT 0x01
#define KEYHOOK_MOD_CTRL 0x04
#define KEYHOOK_MOD_SHIFT 0x10
/* tagKeyEntry.modifiers 0: the keys are grabbed alone and with every
 * combination of Alt, Ctrl and Shift (a function key counts with or without
 * modifiers; the flags of each press tell which were held). */
#define KEYHOOK_MODS_ANY 0x00

/* The key entry, as the program fills it: other bytes zero. */
typedef struct tagKeyEntry {
    uint32_t message;     /*  0: copied into every KeyHookEvent (the program uses 0x8064) */
    int32_t eventFd;      /*  4: where the window handle would be: the descriptor to write to */
    int32_t reserved0;    /*  8: ignored (the program writes 0) */
    uint8_t reserved1[4]; /* 12: ignored (the program writes 1, 0, 0xFF, 0) */
    uint8_t modifiers;    /* 16: KEYHOOK_MODS_ANY, or exactly these KEYHOOK_MOD_* flags */
    uint8_t reserved2[3]; /* 17: ignored */
} tagKeyEntry;

#define KEYHOOK_NAME_SIZE 39

/* One key press, decoded. */
typedef struct tagKeyResultA {
    uint32_t keysym;              /* 0: the X keysym of the key without modifiers */
    uint8_t reserved0[2];         /* 4: 0 */
    uint8_t modifiers;            /* 6: KEYHOOK_MOD_* flags held with the key */
    uint8_t reserved1;            /* 7: 0 */
    char character;               /* 8: the printable ASCII character the press types, else 0 */
    char name[KEYHOOK_NAME_SIZE]; /* 9: the key's name, zero-terminated, e.g. "F9" */
} tagKeyResultA;

/* The record written to the descriptor for each key press. wParam and lParam
 * are opaque: hand them to GetKeyEventResult as they are. */
typedef struct KeyHookEvent {
    uint32_t message;  /*  0: tagKeyEntry.message */
    uint32_t reserved; /*  4: 0 */
    uint64_t wParam;   /*  8 */
    int64_t lParam;    /* 16 */
} KeyHookEvent;

/* GetKeyEventResult's size for "a whole tagKeyResultA", for callers that
 * pass all bits set rather than the size. */
#define KEYHOOK_SIZE_WHOLE (-1L)

#ifdef __cplusplus
#define KEYHOOK_STATIC_ASSERT static_assert
#else
#define KEYHOOK_STATIC_ASSERT _Static_assert
#endif
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyEntry, message) == 0, "message at 0");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyEntry, eventFd) == 4, "descriptor at 4");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyEntry, reserved0) == 8, "reserved word at 8");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyEntry, reserved1) == 12, "reserved bytes at 12");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyEntry, modifiers) == 16, "modifiers at 16");
KEYHOOK_STATIC_ASSERT(sizeof(tagKeyEntry) == 20, "tagKeyEntry is 20 bytes");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyResultA, keysym) == 0, "keysym at 0");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyResultA, modifiers) == 6, "modifier flags at 6");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyResultA, character) == 8, "character at 8");
KEYHOOK_STATIC_ASSERT(offsetof(tagKeyResultA, name) == 9, "name at 9");
KEYHOOK_STATIC_ASSERT(sizeof(tagKeyResultA) == 48, "tagKeyResultA is 48 bytes");
KEYHOOK_STATIC_ASSERT(offsetof(KeyHookEvent, message) == 0, "event message at 0");
KEYHOOK_STATIC_ASSERT(offsetof(KeyHookEvent, wParam) == 8, "wParam at 8");
KEYHOOK_STATIC_ASSERT(offsetof(KeyHookEvent, lParam) == 16, "lParam at 16");
KEYHOOK_STATIC_ASSERT(sizeof(KeyHookEvent) == 24, "KeyHookEvent is 24 bytes");

/* Connects to the X server and starts the hook's thread; grabs nothing yet. */
KEYHOOK_API long InstallKeyHook(void);
/* Releases every key, stops the thread, disconnects and closes the entry's
 * descriptor copy. Returns 0, also when nothing is installed. */
KEYHOOK_API long UninstallKeyHook(void);
/* Sets the entry and grabs F9 to F12 with its modifiers before returning. */
KEYHOOK_API long AddKeyEntry(const tagKeyEntry* entry);
/* Decodes a record's wParam and lParam. size: the bytes at result, or
 * KEYHOOK_SIZE_WHOLE; nothing is written when it is smaller than
 * sizeof(tagKeyResultA), and never more than sizeof(tagKeyResultA). Needs no
 * installed hook. */
KEYHOOK_API long GetKeyEventResult(uintptr_t wParam, intptr_t lParam, tagKeyResultA* result, long size);
/* Writes the text for code into text (size bytes, always zero-terminated when
 * size > 0, cut short when it does not fit) and returns the length written. The code of the last failed
 * InstallKeyHook or AddKeyEntry gets that failure's own text, e.g.
 * "Alt+F9 is taken by another program"; unknown codes a generic text. */
KEYHOOK_API int FormatKeyHookError(long code, char* text, int size);

#ifdef __cplusplus
}
#endif
