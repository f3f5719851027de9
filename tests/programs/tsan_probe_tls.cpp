// A library with a thread-local value, loaded by tsan_probe with dlopen: each thread's block of it
// is one of glibc's dynamic thread-local blocks (as LLVM's under Mesa's llvmpipe are).
extern "C" __attribute__((visibility("default"))) int* tsan_probe_tls_value() {
  static thread_local int value = 0;
  return &value;
}
