/* The public header compiles as plain C11 and the calls link from C. */
#include <keyhook/keyhook.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    tagKeyEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.message = 0x8064;
    entry.eventFd = -1;
    /* Nothing installed: refused before the entry is looked at. */
    if (AddKeyEntry(&entry) != KEYHOOK_ERR_NOT_INSTALLED)
        return 1;
    if (UninstallKeyHook() != KEYHOOK_OK)
        return 1;
    tagKeyResultA result;
    if (GetKeyEventResult(0, 0, &result, (long)sizeof result) != KEYHOOK_ERR_EVENT)
        return 1;
    char text[256];
    if (FormatKeyHookError(KEYHOOK_ERR_KEY_TAKEN, text, 255) <= 0 || strlen(text) >= 255)
        return 1;
    KeyHookEvent event;
    printf("C header: ok (%zu-byte entry, %zu-byte result, %zu-byte record)\n", sizeof entry, sizeof result,
           sizeof event);
    return 0;
}
