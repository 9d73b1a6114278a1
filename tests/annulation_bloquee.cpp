// The system's Firebird client library but for one call: cancelling an
// attachment's operation never returns, as when the client's request waits
// behind a server that reads nothing. Built as libfbclient.so.2, for a
// program that loads the library found next to it.

#include <firebird/Interface.h>

#include <dlfcn.h>
#include <unistd.h>

using namespace Firebird;

namespace {

// The system's tables, and copies of them with one entry of ours.
IMaster::VTable* maitreSysteme = nullptr;
IProvider::VTable* fournisseurSysteme = nullptr;
IMaster::VTable maitre;
IProvider::VTable fournisseur;
IAttachment::VTable attachement;

void CLOOP_CARG annulerSansFin(IAttachment*, IStatus*, int) throw()
{
    for (;;)
        ::pause();
}

IAttachment* CLOOP_CARG attacher(IProvider* self, IStatus* statut, const char* base, unsigned longueur,
                                 const unsigned char* dpb) throw()
{
    IAttachment* a = fournisseurSysteme->attachDatabase(self, statut, base, longueur, dpb);
    if (a) {
        attachement = *static_cast<IAttachment::VTable*>(a->cloopVTable);
        attachement.cancelOperation = annulerSansFin;
        a->cloopVTable = &attachement;
    }
    return a;
}

IProvider* CLOOP_CARG distributeur(IMaster* self) throw()
{
    IProvider* p = maitreSysteme->getDispatcher(self);
    fournisseurSysteme = static_cast<IProvider::VTable*>(p->cloopVTable);
    fournisseur = *fournisseurSysteme;
    fournisseur.attachDatabase = attacher;
    p->cloopVTable = &fournisseur;
    return p;
}

}  // namespace

// The entry point a program looks up, declared by the client's header.
IMaster* Firebird::fb_get_master_interface()
{
    static IMaster* const m = [] {
        using Maitre = IMaster* (*)();
        IMaster* systeme = reinterpret_cast<Maitre>(::dlsym(RTLD_NEXT, "fb_get_master_interface"))();
        maitreSysteme = static_cast<IMaster::VTable*>(systeme->cloopVTable);
        maitre = *maitreSysteme;
        maitre.getDispatcher = distributeur;
        systeme->cloopVTable = &maitre;
        return systeme;
    }();
    return m;
}
