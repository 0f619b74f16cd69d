// kelvora-tool: the library's command-line tool.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::puts("kelvora-tool");
    return 0;
}
