// vigilor-standin: local stand-ins for ESI and zKillboard, for tests, load runs and demos.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "server.hpp"

namespace {

using vigilor::standin::Dataset;
using vigilor::standin::Options;

// The defaults in parentheses are plain text, not taken from Options, so a changed default has to
// be changed here as well.
const char* usage =
    "usage: vigilor-standin [options]\n"
    "  --plain                plain HTTP instead of TLS\n"
    "  --ca-out F             write the CA certificate (PEM) to F\n"
    "  --port-file F          write esi_port=... and zkill_port=... to F once bound\n"
    "  --esi-port N           ESI port (default: any free port)\n"
    "  --zkill-port N         zKillboard port (default: any free port)\n"
    "  --data F               data set file (default: the built-in realistic set)\n"
    "  --generate N           N generated pilots instead of the data set file\n"
    "  --latency-ms L         delay every answer by L milliseconds\n"
    "  --round-trip-ms R      a distant client: new connections wait 2 R before their handshake, answers R\n"
    "  --idle-close S         close kept-alive connections after S idle seconds (5)\n"
    "  --requests-per-connection N  close a connection after N requests (1000)\n"
    "  --rules                enforce rate limits and ESI's error budget\n"
    "  --embed-killmails      kill and loss lists carry each whole killmail\n"
    "  --esi-rate R           ESI requests per second in each route group under --rules (100)\n"
    "  --esi-burst B          of which at most B in one window of B/R seconds (20)\n"
    "  --zkill-rate R         zKillboard requests per second under --rules (10)\n"
    "  --esi-error-budget N   ESI errors per window under --rules (100)\n"
    "  --esi-error-window S   length of ESI's error window in seconds (60)\n"
    "  --ids-limit N          most names per /universe/ids/ request, 0 for no limit (500)\n"
    "  --threads N            worker threads per service (64)\n"
    "  --log F                append one line per request to F\n"
    "  --gzip-bomb NAME       this pilot's statistics decode to gigabytes (repeatable)\n"
    "  --chaos-seed N         inject faults drawn from seed N (SIGUSR1 stops them, SIGUSR2 resumes)\n"
    "  --chaos-percent P      share of requests that start a fault, in % (20)\n";

// Ends the process with status 2 for bad arguments, an unreadable data set, a failed start or an
// output file that cannot be written. Being noreturn, it lets callers go on without an else
// branch.
[[noreturn]] void fail(const std::string& text) {
    std::cerr << "vigilor-standin: " << text << '\n';
    std::exit(2);
}

// Writes to a neighbouring .tmp file and renames it over the target, so a script that polls for
// the path finds either no new file or the full text, never half of it. The inner block closes the
// stream, and so flushes it, before the rename.
bool write_file(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!(out << text)) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string data_path = VIGILOR_STANDIN_DATA, port_file, ca_out;
    // -1 means that --generate was not given; 0 is a valid count and asks for a data set without
    // pilots.
    long generate = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i onto it, so that the loop's own ++i steps past the
        // value. With "--data set.json --plain" the next round starts at --plain. The argument is
        // taken as it is, even if it begins with dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };
        // The whole text must be a decimal number of 0 or more: "12ms" fails because strtol stops
        // at the m, "-1" fails on its sign, and an empty value has a check of its own.
        auto number = [&]() -> long {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 0) fail(arg + ": not a count: " + v);
            return n;
        };
        // A repeated option overwrites the earlier value, except --gzip-bomb, which adds another
        // pilot. --help returns at once, so arguments after it are not looked at.
        if (arg == "--plain") options.tls = false;
        else if (arg == "--rules") options.rules = true;
        else if (arg == "--embed-killmails") options.embed_killmails = true;
        else if (arg == "--ca-out") ca_out = value();
        else if (arg == "--port-file") port_file = value();
        else if (arg == "--log") options.log_path = value();
        else if (arg == "--data") data_path = value();
        else if (arg == "--gzip-bomb") options.bomb_pilots.push_back(value());
        else if (arg == "--chaos-seed") options.chaos_seed = static_cast<std::uint64_t>(number());
        else if (arg == "--chaos-percent") options.chaos_percent = static_cast<int>(number());
        else if (arg == "--generate") generate = number();
        else if (arg == "--esi-port") options.esi_port = static_cast<int>(number());
        else if (arg == "--zkill-port") options.zkill_port = static_cast<int>(number());
        else if (arg == "--latency-ms") options.latency_ms = static_cast<int>(number());
        else if (arg == "--round-trip-ms") options.round_trip_ms = static_cast<int>(number());
        else if (arg == "--idle-close") options.idle_close_s = static_cast<int>(number());
        else if (arg == "--requests-per-connection") options.requests_per_connection = static_cast<std::size_t>(number());
        else if (arg == "--esi-rate") options.esi_rate = static_cast<double>(number());
        else if (arg == "--esi-burst") options.esi_burst = static_cast<std::size_t>(number());
        else if (arg == "--zkill-rate") options.zkill_rate = static_cast<double>(number());
        else if (arg == "--esi-error-budget") options.esi_error_budget = static_cast<int>(number());
        else if (arg == "--esi-error-window") options.esi_error_window_s = static_cast<int>(number());
        else if (arg == "--ids-limit") options.ids_limit = static_cast<std::size_t>(number());
        else if (arg == "--threads") options.threads = static_cast<int>(number());
        else if (arg == "--help" || arg == "-h") { std::cout << usage; return 0; }
        else fail("unknown option " + arg + "\n" + usage);
    }
    // number() lets 0 through, and TokenBucket divides by its rate to work out a wait. The check
    // stands after the loop because --rules may follow the rates on the command line.
    if (options.rules && (options.esi_rate <= 0 || options.zkill_rate <= 0)) fail("rates must be above 0");

    Dataset data;
    // --generate wins over --data when both are given; the file is then not opened.
    if (generate >= 0) {
        data = vigilor::standin::generate_dataset(static_cast<std::size_t>(generate));
    } else {
        auto loaded = vigilor::standin::load_dataset_file(data_path);
        if (!loaded) fail(loaded.error());
        data = std::move(loaded.value());
    }
    // Read now, because data is moved into start() below and the count is still needed for the
    // greeting line.
    std::size_t pilots = data.pilot_count;

    // Block the stop signals before any server thread starts, so only sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGUSR1);
    sigaddset(&stop_signals, SIGUSR2);
    // New threads inherit the mask of the thread that creates them, so this one call covers the
    // threads that start() launches.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Writing to a socket that the client has closed would otherwise raise SIGPIPE and end the
    // whole process; ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);

    auto started = vigilor::standin::Standin::start(options, std::move(data));
    if (!started) fail(started.error());
    auto& standin = *started.value();
    // With --plain there are no credentials, so --ca-out is passed over without an error. The
    // certificate is written before the port file, so whoever waits for the ports finds the
    // certificate in place.
    if (!ca_out.empty() && options.tls && !write_file(ca_out, standin.ca_pem())) fail("cannot write " + ca_out);
    if (!port_file.empty() &&
        !write_file(port_file, "esi_port=" + std::to_string(standin.esi_port()) + "\nzkill_port=" +
                                   std::to_string(standin.zkill_port()) + "\n"))
        fail("cannot write " + port_file);
    // The line ends in std::endl so that it is flushed at once, even when the output is a pipe
    // that a script reads.
    std::cout << "standin: esi " << standin.esi_base() << " zkill " << standin.zkill_base() << " pilots " << pilots
              << (options.rules ? " rules on" : "")
              << (options.chaos_seed ? " chaos seed " + std::to_string(options.chaos_seed) : std::string()) << std::endl;

    // Each SIGUSR1 switches the faults off and each SIGUSR2 switches them on, after which the loop
    // waits again. SIGINT, SIGTERM or a failing sigwait leaves the loop and begins the shutdown.
    int sig = 0;
    while (sigwait(&stop_signals, &sig) == 0 && (sig == SIGUSR1 || sig == SIGUSR2)) standin.set_faults(sig == SIGUSR2);
    // Stopping comes first because it joins both listening threads; the totals are read after
    // that.
    standin.stop();
    std::string line = standin.summary();
    // A seed of 0 is the same as no seed: start() then makes no fault source, and no line about
    // faults is added.
    if (options.chaos_seed) line += "\nstandin faults: " + standin.fault_summary();
    std::cout << line << std::endl;
    // Append mode adds the summary below the request lines that the server has written to the same
    // log.
    if (!options.log_path.empty()) std::ofstream(options.log_path, std::ios::app) << line << '\n';
    return 0;
}
