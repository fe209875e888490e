// Linked into every program of a sanitizer build (QOR_SANITIZE): leaks that belong to the
// libraries and happen once per use are not ours to fix; our own leaks still count.
// - libticables keeps the device list it asks libusb for when it finds no USB cable;
// - Unicorn 2.0 does not free the code bitmap of a page whose translated code a store
//   invalidated;
// - libdbus keeps a buffer of the session bus connection Qt opens under X11.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libusb_get_device_list\n"
           "leak:tb_invalidate_phys_page_fast\n"
           "leak:libdbus-1.so\n";
}
