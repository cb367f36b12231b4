// A loadable library without the device hook.
extern "C" int not_a_device_hook() { return 0; }
