/* Loads libevidence.so.1 the way a foreign program would: no headers, only dlopen and dlsym. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* No header is included, so each pointer type spells out an export's C signature by hand and must
   match it exactly. */
typedef int (*EncodeFn)(const void*, const void*, const char*, int, const char*);
typedef int (*UploadFn)(int, const char*, int (*)(int, int));
typedef int (*FreeDataFn)(void*);
typedef int (*ServerFn)(int, int (*)(const void*, char*), void*, void**, void**, int);
typedef int (*IsMatchedFn)(const char*, const char*);
typedef int (*DecodeFn)(void);
typedef void* (*CallocFn)(size_t, size_t);
typedef void (*FreeFn)(void*);

/* Prints the failed condition and ends main with status 1. */
#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "failed: %s\n", #cond);                                                                    \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (0)

int main(int argc, char** argv) {
    /* An optional first argument names the library to load; RTLD_NOW resolves every symbol at load
       time, so a missing dependency fails here, and RTLD_LOCAL keeps the library's symbols out of
       the global scope. */
    void* lib = dlopen(argc > 1 ? argv[1] : "libevidence.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    EncodeFn encode = (EncodeFn)dlsym(lib, "TRQ_EVI_Encode_Evi");
    UploadFn upload = (UploadFn)dlsym(lib, "TRQ_EVI_Upload_Evi");
    FreeDataFn freeData = (FreeDataFn)dlsym(lib, "TRQ_EVI_FreeData");
    ServerFn server = (ServerFn)dlsym(lib, "TRQ_EVI_Server");
    IsMatchedFn isMatched = (IsMatchedFn)dlsym(lib, "TRQ_EVI_IsMatched");
    DecodeFn decode = (DecodeFn)dlsym(lib, "TRQ_EVI_Decode_Evi");
    CallocFn qsfCalloc = (CallocFn)dlsym(lib, "QSF_calloc");
    FreeFn qsfFree = (FreeFn)dlsym(lib, "QSF_free");
    /* All eight exports must be found before any of them is called. */
    CHECK(encode && upload && freeData && server && isMatched && decode && qsfCalloc && qsfFree);
    /* Added in 1.1 beside TRQ_EVI_Server, which stays as it was. */
    CHECK(dlsym(lib, "TRQ_EVI_ServerStamp") != NULL);
    /* Nothing of the implementation leaks out as a public symbol. */
    CHECK(dlsym(lib, "_ZN6brimlo8evidence18serializeInfoBlockERK14EvidenceRecord") == NULL);

    /* A list of three nodes (kind, path[256], next) from the shared heap, freed by the library. */
    char* first = NULL;
    /* link always points at the slot that receives the next node's address: first, then each
       node's next field. */
    char** link = &first;
    for (int i = 0; i < 3; ++i) {
        /* Room for kind, path, padding and pointer; calloc zeroes it, so the last node's next is
           already null. */
        char* node = (char*)qsfCalloc(1, 4 + 256 + 4 + sizeof(void*));
        CHECK(node != NULL);
        strcpy(node + 4, "/tmp/none.avi");
        *link = node;
        /* The next field follows kind and path, rounded up to pointer alignment: with 8-byte
           pointers (4 + 256 + 7) / 8 * 8 = 264, with 4-byte pointers 260, both inside the
           allocation. */
        link = (char**)(node + ((4 + 256 + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*)));
    }
    /* The library frees the whole list on the shared heap; the heap is then checked to still hand
       out and take back memory. */
    CHECK(freeData(first) == 0);
    void* spare = qsfCalloc(2, 8);
    CHECK(spare != NULL);
    qsfFree(spare);

    CHECK(decode() == 0);
    /* A null record with null files gives 5001. */
    CHECK(encode(NULL, NULL, "127.0.0.1", 8230, "/tmp/x.dat") == 5001);
    /* A missing evidence file gives 5008. */
    CHECK(isMatched("kim", "/nonexistent/brimlo/evidence.dat") == 5008);
    /* A bad descriptor and a missing file come together, so either failure may be reported; the
       second call runs only when the first did not return 5008. */
    CHECK(upload(-1, "/nonexistent/brimlo/evidence.dat", NULL) == 5008 ||
          upload(-1, "/nonexistent/brimlo/evidence.dat", NULL) == 5017);
    dlclose(lib);
    printf("C ABI through dlopen: ok\n");
    return 0;
}
