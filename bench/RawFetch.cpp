// The anchor of the review's figures: a run's load samples fetched as whole
// rows by libfbclient alone, nothing kept, nothing drawn.
//   bench_raw_fetch DATABASE RUN
#include <firebird/Interface.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Firebird;

int main(int argc, char** argv) {
    // Exactly two arguments, the database and the run number; a wrong count exits with 2, a
    // Firebird failure with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_raw_fetch DATABASE RUN\n");
        return 2;
    }
    IMaster* master = fb_get_master_interface();
    // ThrowStatusWrapper turns any failed call into an FbException, so no call below checks a
    // status and every failure lands in the catch block.
    ThrowStatusWrapper st(master->getStatus());
    try {
        IXpbBuilder* dpb =
            master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        IProvider* provider = master->getDispatcher();
        IAttachment* att =
            provider->attachDatabase(&st, argv[1], dpb->getBufferLength(&st), dpb->getBuffer(&st));
        ITransaction* tra = att->startTransaction(&st, 0, nullptr);
        // Dialect 3, with the metadata fetched at prepare time so both message layouts can be read
        // at once.
        IStatement* stmt =
            att->prepare(&st, tra, 0, "select * from mes_de where mes_de.mes_id = ? and dev_id < 3",
                         3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = stmt->getInputMetadata(&st);
        // The single parameter's value and its null indicator sit at offsets the metadata gives; a
        // zero indicator marks it not null, and atoi gives 0 for a non-numeric run.
        std::vector<unsigned char> inBuf(in->getMessageLength(&st));
        *reinterpret_cast<int*>(&inBuf[in->getOffset(&st, 0)]) = std::atoi(argv[2]);
        *reinterpret_cast<short*>(&inBuf[in->getNullOffset(&st, 0)]) = 0;
        IMessageMetadata* out = stmt->getOutputMetadata(&st);
        // One buffer is overwritten by each fetch, so every row is read whole but only the count
        // survives.
        std::vector<unsigned char> row(out->getMessageLength(&st));
        IResultSet* rs = stmt->openCursor(&st, tra, in, inBuf.data(), out, 0);
        long rows = 0;
        // fetchNext gives RESULT_OK for each row and RESULT_NO_DATA after the last.
        while (rs->fetchNext(&st, row.data()) == IStatus::RESULT_OK)
            ++rows;
        // The cursor is closed before its statement is freed, and both before the commit and the
        // detach.
        rs->close(&st);
        stmt->free(&st);
        tra->commit(&st);
        att->detach(&st);
        std::printf("%ld rows\n", rows);
    } catch (const FbException& e) {
        char text[512];
        // The error text is cut to the 512-byte buffer.
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    return 0;
}
