// Form heaps: the private heaps that hold a form's object tree, the class registry, the
// object message queue and the run time's and designer's records.
//
// A heap is a chain of global segments, each locked from its formatting until the heap is
// destroyed, so a block's address stays valid for the heap's life; only FormHeapReAlloc
// (and the array operations built on it) gives a block a new address. The heap handle is
// the global handle of the chain's first segment.
//
// Segment (global block, its memory reserved at the full area limit so that it grows in
// place and never moves):
//   0 u16 own handle | 2 u16 area length L | 4 u16 next segment | 6 u16 previous segment
//   8.. blocks, tiling [8, 8 + L) exactly
// Block: a size word (length including itself, always even; bit 0 set = free), then data.
// A pointer handed out is the byte behind the size word: an even offset of at least 10.
//
// Invariants (checked by FormHeapCheck, asserted after every change in checking builds):
//   - the blocks of every segment tile its area, with no two free blocks side by side;
//   - L never exceeds FORMHEAP_MAXAREA, except for a segment formatted at 65,536 bytes;
//   - next and previous links agree, and the first segment has no previous one.
//
// FormArray, one heap block: u16 element size (above 0) | u16 count | the elements.
#pragma once

#include "platform/win/win.h"

typedef HGLOBAL FormHeap;

#define FORMHEAP_HEADER 8
#define FORMHEAP_MAXAREA 0xFF00
#define FORMHEAP_MAXSIZE 0xFFF6
#define FORMHEAP_GROWTH 1024

// Segment level, used only by the heap operations and their tests.
DWORD FormSegmentInit(HGLOBAL segment);
void* FormSegmentAlloc(HGLOBAL segment, WORD size);
HGLOBAL FormSegmentFree(void* block);

FormHeap FormHeapCreate(WORD initialSize);
void FormHeapDestroy(HGLOBAL segment);
void* FormHeapAlloc(FormHeap heap, WORD size);
void* FormHeapAllocZero(FormHeap heap, WORD size);
HGLOBAL FormHeapFree(void* block);
void* FormHeapReAlloc(FormHeap heap, void* block, WORD newSize);
WORD FormHeapBlockSize(const void* block);
FormHeap FormHeapOf(const void* block);
HGLOBAL FormHeapCopyToGlobal(const void* block);

// Whether the heap keeps its invariants (every segment of the chain).
bool FormHeapCheck(FormHeap heap);
// The segments of a heap in chain order, the area of one, and the next segment after one
// (for tests and the benchmark; 0 at the end).
HGLOBAL FormHeapNextSegment(HGLOBAL segment);
WORD FormHeapSegmentArea(HGLOBAL segment);
// Number of live heaps in the process.
int FormHeapCount();

typedef void* FormArray;

FormArray FormArrayCreate(FormHeap heap, SHORT elementSize, SHORT count);
void FormArrayFree(FormArray array);
void* FormArrayAt(FormArray array, SHORT index);
DWORD FormArrayInfo(FormArray array);
FormArray FormArrayInsert(FormArray array, SHORT index);
FormArray FormArrayRemove(FormArray array, SHORT index);
// Moves a block of any length (a form's pictures and texts pass 64 KB); the two may
// overlap.
void FormHugeMove(void* destination, const void* source, DWORD length);
