// A library without the kit's export.
extern "C" __attribute__((visibility("default"))) int somethingelse()
{
    return 1;
}
