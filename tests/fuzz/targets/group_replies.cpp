// The list-group readers of the group-protocol families: each read request
// is answered with the next piece of the input, as a reply of the length the
// reader asked for (the transport lets no other length through).
//
// Input: a model byte, then for each group read one byte (odd: the receiver
// answers) and, when answered, the reply's bytes.
#include <memory>

#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "receiver/families/K40D.h"
#include "receiver/families/K40E.h"
#include "receiver/families/K40H.h"
#include "receiver/families/K40M.h"
#include "receiver/families/K40NZ.h"
#include "receiver/families/K40ZB.h"
#include "receiver/families/K40ZX.h"
#include "receiver/families/KY80.h"
#include "support/KZTestReceiver.h"

namespace {

const uint8_t kMac[6] = {0x02, 0x14, 0x37, 0x00, 0x00, 0x21};

template <class Model>
class RepliedModel : public Model {
public:
    RepliedModel(FuzzInput& input, const uint8_t* packet) : Model(packet), input_(input) {}

    bool requestGroup(int, uint16_t, int, std::vector<uint8_t>* reply, int replyLength) override
    {
        if ((input_.u8() & 1) == 0)
            return false;
        const std::vector<uint8_t> bytes = input_.take(static_cast<size_t>(replyLength));
        reply->assign(static_cast<size_t>(replyLength), 0);
        std::copy(bytes.begin(), bytes.end(), reply->begin());
        return true;
    }

private:
    FuzzInput& input_;
};

template <class Model>
void readGroups(FuzzInput& input, const std::vector<uint8_t>& status)
{
    RepliedModel<Model> receiver(input, status.data());
    (void)receiver.readLists();
    walkReceiverValues(receiver);
}

// A status reply with the model byte and the MAC where each family keeps it.
std::vector<uint8_t> statusOf(uint8_t model)
{
    std::vector<uint8_t> packet(STATUS_PACKET_SIZE, 0);
    packet[32] = model;
    for (size_t at : {4, 34})
        std::copy(kMac, kMac + 6, packet.begin() + static_cast<long>(at));
    return packet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    switch (input.u8() % 9) {
    case 0:
        readGroups<KZTestReceiver>(input, KZTestReceiver::statusReply(kMac));
        break;
    case 1:
        readGroups<KY80>(input, statusOf(0x90));
        break;
    case 2:
        readGroups<K40ZB>(input, statusOf('h'));
        break;
    case 3:
        readGroups<K40M>(input, statusOf('j'));
        break;
    case 4:
        readGroups<K40E>(input, statusOf('f'));
        break;
    case 5:
        readGroups<K40H>(input, statusOf('k'));
        break;
    case 6:
        readGroups<K40ZX>(input, statusOf('l'));
        break;
    case 7:
        readGroups<K40D>(input, statusOf('g'));
        break;
    case 8:
        readGroups<K40NZ>(input, statusOf('i'));
        break;
    }
    return 0;
}
