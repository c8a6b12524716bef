#pragma once
// Loading a large catalogue makes millions of small cells, and on Linux most of
// that time goes to page faults on the growing heap. glibc can back its heap with
// transparent huge pages, but only when told so before the program starts (the
// glibc.malloc.hugetlb tunable). PrepareHeapForLargeTables starts the program
// once more with that tunable set (two to three times faster loading of a
// 100,000-line catalogue) and then removes it from the environment again, so
// that programs started from here run as usual. Set SHELVIO_PLAIN_HEAP=1 to
// skip it. Call first thing in main; returns normally when nothing is to be done.
void PrepareHeapForLargeTables(char** argv);
