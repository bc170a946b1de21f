#include <cstdio>
#include <cstdlib>

// A kit library for tests: records its arguments, one per line, in the file
// named by TAVIMO_TEST_KIT_RECORD and returns TAVIMO_TEST_KIT_RESULT (0 when unset).
extern "C" __attribute__((visibility("default"))) int beginupgrade(const char *program, const char *product,
                                                                 const char *officeCode, int reserved1, int reserved2,
                                                                 const char *programVersion, const char *kitVersion,
                                                                 char *text, int mode)
{
    if (const char *record = std::getenv("TAVIMO_TEST_KIT_RECORD")) {
        if (FILE *f = std::fopen(record, "w")) {
            std::fprintf(f, "%s\n%s\n%s\n%d\n%d\n%s\n%s\n%s\n%d\n", program, product, officeCode, reserved1, reserved2,
                         programVersion, kitVersion, text ? text : "(null)", mode);
            std::fclose(f);
        }
    }
    const char *result = std::getenv("TAVIMO_TEST_KIT_RESULT");
    return result ? std::atoi(result) : 0;
}
