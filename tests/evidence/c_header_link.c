/* The public header compiles as plain C11 and the exports link from C. */
#include <evidence/evidence.h>
#include <stdio.h>

int main(void) {
    EvidenceFileNode* node = (EvidenceFileNode*)QSF_calloc(1, sizeof(EvidenceFileNode));
    if (node == NULL)
        return 1;
    node->kind = EVI_KIND_STILL;
    node->next = (EvidenceFileNode*)QSF_calloc(1, sizeof(EvidenceFileNode));
    if (TRQ_EVI_FreeData(node) != 0 || TRQ_EVI_Decode_Evi() != 0)
        return 1;
    EvidenceRecord record = {0};
    if (TRQ_EVI_Encode_Evi(&record, NULL, "127.0.0.1", 8230, "/tmp/x.dat") != EVI_ERR_ARGUMENT)
        return 1;
    printf("C header: ok (%zu-byte record)\n", sizeof record);
    return 0;
}
