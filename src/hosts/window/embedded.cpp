/*
 * Assembles two files into read-only data between a begin and an end label each, and hands them
 * out as views whose length is the distance between the labels, with no terminating zero added.
 */
#include "hosts/window/embedded.h"

#define EMBED(name, file)                                                                \
  asm(".pushsection .rodata\n.balign 16\n" #name "_begin:\n.incbin \"" file "\"\n" #name \
      "_end:\n.popsection");                                                             \
  extern "C" const char name##_begin[], name##_end[]

EMBED(embedded_page, PAGE_BUNDLE);
EMBED(embedded_bridge, BRIDGE_SCRIPT);

namespace dorsk::hosts {

std::string_view page_bundle() { return {&embedded_page_begin[0], &embedded_page_end[0]}; }
std::string_view bridge_script() { return {&embedded_bridge_begin[0], &embedded_bridge_end[0]}; }

}  // namespace dorsk::hosts
