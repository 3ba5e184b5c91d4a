// The two operations of the menu, each running its phases in order.
#pragma once

namespace zgniotek {

// Census, code construction, then writing the compressed file and the dictionary. A phase
// that fails has said why; the phases after it do not run.
void kompresuj();

// Reading the dictionary, then decoding the compressed file into the decompressed file. A
// phase that fails has said why; the decoder does not run after a failed read.
void dekompresuj();

}  // namespace zgniotek
