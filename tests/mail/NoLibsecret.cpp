// Built as a libsecret-1.so.0 that holds none of libsecret's functions: first
// on the loader path of a child process, it makes QtKeychain find no
// libsecret and take its QtDBus road, as on a machine without libsecret-1-0.
extern "C" {
int pravolixNoLibsecret = 0;
}
