/* The shared library's own translation unit; the exports come from the static parts. */
int brindlex_library_entry_unused;
