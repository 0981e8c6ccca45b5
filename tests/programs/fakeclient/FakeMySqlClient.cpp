// The two client functions the TLS hook calls, with the C names every MySQL client library
// exports; they count their calls and connect nothing. No "libmariadb_3" symbols: this is not
// MariaDB Connector/C.
namespace {
int connects = 0;
int options = 0;
} // namespace

extern "C" {

__attribute__((visibility("default"))) void *mysql_real_connect(void *mysql, const char *, const char *,
                                                                 const char *, const char *, unsigned int,
                                                                 const char *, unsigned long)
{
    ++connects;
    return mysql;
}

__attribute__((visibility("default"))) int mysql_options(void *, int, const void *)
{
    ++options;
    return 0;
}

// How often each was called.
__attribute__((visibility("default"))) int fake_client_connects() { return connects; }
__attribute__((visibility("default"))) int fake_client_options() { return options; }

} // extern "C"
