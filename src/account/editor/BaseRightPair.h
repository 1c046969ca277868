#pragma once

class KVUserBaseRight;

// The function rights being edited and their limit; both null until read, and null after a
// read that failed.
struct BaseRightPair
{
    KVUserBaseRight *edited = nullptr;
    KVUserBaseRight *limit = nullptr;
};
