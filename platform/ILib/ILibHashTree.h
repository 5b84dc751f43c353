#ifndef ILIB_ILIBHASHTREE_H
#define ILIB_ILIBHASHTREE_H

// A table of values keyed by byte strings of explicit length (any bytes,
// NUL included). Keys are copied; values are the caller's and are never
// freed by the table. A key may hold a null value: ILibHasEntry tells such a
// key from an absent one.
//
// The table carries a lock that is re-entrant for the thread that holds it.
// The operations themselves do not take it: callers that share a table
// between threads bracket their accesses with ILibHashTree_Lock/UnLock.

struct ILibHashTree;
struct ILibHashTree_Enumerator;

ILibHashTree* ILibInitHashTree();
// Frees the table and its key copies (not the values). Null is allowed.
void ILibDestroyHashTree(ILibHashTree* aTree);

// 1 when the key is present (whatever its value), else 0.
int ILibHasEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength);
// Stores the value under the key, replacing the value of an existing key.
void ILibAddEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength, void* aValue);
// The value of the key; null when the key is absent or holds null.
void* ILibGetEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength);
// Removes the key; nothing when it is absent.
void ILibDeleteEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength);
// Number of keys.
int ILibHashTree_GetCount(ILibHashTree* aTree);

// Walk over all keys, in byte order of the keys. The enumerator starts before
// the first key; each ILibHashTree_MoveNext steps to the next key and returns
// 0, or returns non-zero when no key is left. Adding or deleting keys while a
// walk is open is allowed (the current key included): the walk continues with
// the first key that sorts after the current one.
ILibHashTree_Enumerator* ILibHashTree_GetEnumerator(ILibHashTree* aTree);
int ILibHashTree_MoveNext(ILibHashTree_Enumerator* aEnumerator);
// The current key (pointer to the table's copy, NUL-terminated, valid until the
// key is deleted), its length and its value. Any out-pointer may be null.
// Before the first MoveNext, after the end, or once the current key has been
// deleted, the outputs are null and 0.
void ILibHashTree_GetValue(ILibHashTree_Enumerator* aEnumerator, char** aKey, int* aKeyLength, void** aValue);
void ILibHashTree_DestroyEnumerator(ILibHashTree_Enumerator* aEnumerator);

// Re-entrant for the holding thread: each Lock needs one UnLock.
void ILibHashTree_Lock(ILibHashTree* aTree);
void ILibHashTree_UnLock(ILibHashTree* aTree);

#endif
