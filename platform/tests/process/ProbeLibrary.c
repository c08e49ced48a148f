/* Small libraries for the binding tests: one beside the test program, one only on the loader's
   search path, and one of each kind under the same name to show which wins. */
#if defined(PROBE_BESIDE)
int ProbeAnswer(int x) { return 2 * x + 1; }
#elif defined(PROBE_SEARCH)
const char* SearchProbeName(void) { return "search path"; }
#endif

#if defined(SHADOW_BESIDE)
const char* ShadowWhere(void) { return "beside"; }
#elif defined(SHADOW_SEARCH)
const char* ShadowWhere(void) { return "search path"; }
#endif
