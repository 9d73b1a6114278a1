#include "db/Firebird.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

using namespace Firebird;

namespace fb {

namespace {

template <class I>
struct Jeter {
    void operator()(I* p) const { p->dispose(); }
};
using Tampon = std::unique_ptr<IXpbBuilder, Jeter<IXpbBuilder>>;
using Vecteur = std::unique_ptr<IStatus, Jeter<IStatus>>;

// Waits for a conflicting lock this long before giving up with the server's message.
constexpr int attenteVerrouSecondes = 10;

// Statements per EXECUTE BLOCK. The server allows 256 table contexts in one
// request; past a hundred statements its compile time per statement grows
// faster than the round trips saved (measured on the save's statements).
constexpr qsizetype instructionsParBloc = 100;
// The longest statement text the server accepts, in bytes.
constexpr qsizetype longueurMaximale = 65535;

QString valeurParametre(const QStringList& parametres, const QString& cle)
{
    const QString prefixe = cle + QLatin1Char('=');
    for (const QString& p : parametres) {
        if (p.startsWith(prefixe, Qt::CaseInsensitive))
            return p.mid(prefixe.size());
    }
    return {};
}

// Runs a call that releases the interface when it succeeds (detach, commit,
// close, free...); when it fails the interface is released all the same.
template <class I, class Appel>
void terminer(Ref<I>& ref, const Bibliotheque& bibliotheque, Appel&& appel)
{
    try {
        Statut{bibliotheque}([&](auto s) { appel(ref.get(), s); });
        (void)ref.release();
    } catch (const Erreur&) {
        ref.reset();
        throw;
    }
}

// The next argument of a status vector: a counted string takes three words, the others two.
const intptr_t* argumentSuivant(const intptr_t* p) { return p + (*p == isc_arg_cstring ? 3 : 2); }

// The last stack trace of a status vector (its code, then its text), null when there is none.
const intptr_t* derniereTrace(const intptr_t* erreurs)
{
    const intptr_t* trace = nullptr;
    for (const intptr_t* p = erreurs; *p != isc_arg_end; p = argumentSuivant(p)) {
        if (p[0] == isc_arg_gds && p[1] == isc_stack_trace && (p[2] == isc_arg_string || p[2] == isc_arg_cstring))
            trace = p;
    }
    return trace;
}

bool estEntier(unsigned type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// The connections of the process, for interrompreToutes().
std::mutex gardeConnexions;
std::vector<Connexion*> connexions;
std::atomic<bool> toutesInterrompues{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

Bibliotheque::Bibliotheque(const QString& chemin) : m_lib(chemin)
{
    if (!m_lib.load())
        throw Erreur(QStringLiteral("Impossible de charger la bibliothèque cliente Firebird (%1)").arg(m_lib.errorString()));
    using Fonction = IMaster* (*)();
    auto maitre = reinterpret_cast<Fonction>(m_lib.resolve("fb_get_master_interface"));
    if (!maitre)
        throw Erreur(QStringLiteral("La bibliothèque « %1 » n'est pas un client Firebird").arg(chemin));
    m_master = maitre();
    m_sqlstate = reinterpret_cast<SqlState>(m_lib.resolve("fb_sqlstate"));

    // Signals are the program's to handle: on SIGINT or SIGTERM the library
    // would otherwise shut every connection down from a thread of its own.
    using Enregistrer = ISC_STATUS (*)(ISC_STATUS*, FB_SHUTDOWN_CALLBACK, int, void*);
    if (auto enregistrer = reinterpret_cast<Enregistrer>(m_lib.resolve("fb_shutdown_callback"))) {
        ISC_STATUS statut[ISC_STATUS_LENGTH] = {};
        const auto refuserSurSignal = [](int raison, int, void*) { return raison == fb_shutrsn_signal ? 1 : 0; };
        enregistrer(statut, refuserSurSignal, fb_shut_confirmation, nullptr);
    }
}

Erreur Bibliotheque::erreur(IStatus* statut) const
{
    // The status again, its texts in UTF-8, for the formatting: the server
    // writes most of them in the connection's character set, ISO8859_1, but
    // the message an exception is raised with in UTF-8; and the client's own
    // repeat what it was given. Each is taken as UTF-8 when it is valid UTF-8.
    const auto enUtf8 = [](const char* texte, qsizetype longueur) {
        const QByteArrayView octets(texte, longueur);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString lu = utf8(octets);
        return (utf8.hasError() ? QString::fromLatin1(octets) : lu).toUtf8();
    };
    const intptr_t* vecteur = statut->getErrors();
    std::vector<intptr_t> copie;
    std::deque<QByteArray> textes;  // where the copy's texts live
    QList<qint64> codes;
    for (const intptr_t* p = vecteur; *p != isc_arg_end;) {
        const intptr_t type = *p++;
        copie.push_back(type);
        switch (type) {
        case isc_arg_cstring: {  // its length, then its address
            const QByteArray& t = textes.emplace_back(enUtf8(reinterpret_cast<const char*>(p[1]), p[0]));
            copie.insert(copie.end(), {intptr_t(t.size()), reinterpret_cast<intptr_t>(t.constData())});
            p += 2;
            break;
        }
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char* c = reinterpret_cast<const char*>(*p++);
            copie.push_back(reinterpret_cast<intptr_t>(textes.emplace_back(enUtf8(c, qstrlen(c))).constData()));
            break;
        }
        case isc_arg_gds:
            codes << *p;
            [[fallthrough]];
        default:
            copie.push_back(*p++);
        }
    }
    Vecteur lisible(m_master->getStatus());
    lisible->setErrors2(unsigned(copie.size()), copie.data());
    char texte[4096];
    m_master->getUtilInterface()->formatStatus(texte, sizeof texte, lisible.get());

    char sqlstate[6] = {};
    if (m_sqlstate)
        m_sqlstate(sqlstate, vecteur);
    return Erreur(QString::fromUtf8(texte), std::move(codes), QString::fromLatin1(sqlstate));
}

Erreur Bibliotheque::erreurHorsDuBloc(IStatus* statut, qsizetype& colonne) const
{
    colonne = 0;
    const intptr_t* debut = statut->getErrors();
    const intptr_t* trace = derniereTrace(debut);
    if (!trace)
        return erreur(statut);

    // One line per frame, the outermost last: "At block line: 1, col: 118".
    std::string cadres = trace[2] == isc_arg_string ? std::string(reinterpret_cast<const char*>(trace[3]))
                                                    : std::string(reinterpret_cast<const char*>(trace[4]), size_t(trace[3]));
    const size_t saut = cadres.rfind('\n');
    const QByteArray bloc = QByteArray::fromStdString(cadres.substr(saut == std::string::npos ? 0 : saut + 1));
    const qsizetype col = bloc.lastIndexOf("col: ");
    if (bloc.startsWith("At block line: 1,") && col > 0)
        colonne = bloc.mid(col + 5).trimmed().toLongLong();
    cadres.erase(saut == std::string::npos ? 0 : saut);
    const intptr_t* apres = argumentSuivant(trace + 2);
    const intptr_t* fin = apres;
    while (*fin != isc_arg_end)
        fin = argumentSuivant(fin);

    std::vector<intptr_t> vecteur(debut, trace);
    if (!cadres.empty())
        vecteur.insert(vecteur.end(), {isc_arg_gds, isc_stack_trace, isc_arg_string, reinterpret_cast<intptr_t>(cadres.c_str())});
    vecteur.insert(vecteur.end(), apres, fin + 1);  // isc_arg_end included
    const Vecteur seul(m_master->getStatus());
    seul->setErrors(vecteur.data());
    return erreur(seul.get());
}

Statut::Statut(const Bibliotheque& bibliotheque)
    : m_bibliotheque(bibliotheque), m_enveloppe(bibliotheque.master()->getStatus())
{
}

Statut::~Statut() { m_enveloppe.dispose(); }

QString Connexion::cible(const QStringList& parametres)
{
    const QString serveur = valeurParametre(parametres, QStringLiteral("Server"));
    const QString base = valeurParametre(parametres, QStringLiteral("Database"));
    return serveur.isEmpty() ? base : serveur + QLatin1Char(':') + base;
}

Connexion::Connexion()
{
    const std::lock_guard garde(gardeConnexions);
    connexions.push_back(this);
}

Connexion::~Connexion()
{
    try {
        fermer();
    } catch (const Erreur&) {
        // The handle is released by fermer(); nobody is left to tell.
    }
    const std::lock_guard garde(gardeConnexions);
    std::erase(connexions, this);
}

void Connexion::interrompre()
{
    m_interrompue = true;
    const std::lock_guard garde(m_garde);
    if (!m_attachement)
        return;
    // Fails when nothing runs: the next call sees the flag.
    Vecteur statut(m_bibliotheque->master()->getStatus());
    CheckStatusWrapper enveloppe(statut.get());
    m_attachement->cancelOperation(&enveloppe, fb_cancel_raise);
}

void Connexion::marquerToutesInterrompues() noexcept { toutesInterrompues = true; }

void Connexion::interrompreToutes()
{
    marquerToutesInterrompues();
    const std::lock_guard garde(gardeConnexions);
    for (Connexion* c : connexions)
        c->interrompre();
}

void Connexion::verifierNonInterrompue() const
{
    if (m_interrompue || toutesInterrompues)
        throw Erreur(QStringLiteral("Opération interrompue : le programme s'arrête"), {isc_cancelled},
                     QStringLiteral("HY008"));
}

void Connexion::ouvrir(const QString& cheminBibliotheque, const QStringList& parametres)
{
    fermer();
    verifierNonInterrompue();
    if (!m_bibliotheque)
        m_bibliotheque = std::make_unique<Bibliotheque>(cheminBibliotheque);
    IMaster* m = m_bibliotheque->master();
    Statut st(*m_bibliotheque);

    Tampon dpb(st([&](auto s) { return m->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0); }));
    const auto ajouter = [&](unsigned char balise, const QString& valeur) {
        const QByteArray octets = valeur.toUtf8();
        st([&](auto s) { dpb->insertString(s, balise, octets.constData()); });
    };
    ajouter(isc_dpb_user_name, valeurParametre(parametres, QStringLiteral("User_Name")));
    ajouter(isc_dpb_password, valeurParametre(parametres, QStringLiteral("Password")));
    ajouter(isc_dpb_lc_ctype, valeurParametre(parametres, QStringLiteral("CharacterSet")));

    Ref<IProvider> fournisseur(m->getDispatcher());
    const QByteArray chemin = cible(parametres).toLocal8Bit();
    Ref<IAttachment> attachement(st([&](auto s) {
        return fournisseur->attachDatabase(s, chemin.constData(), dpb->getBufferLength(s), dpb->getBuffer(s));
    }));
    const std::lock_guard garde(m_garde);
    m_attachement = std::move(attachement);
}

void Connexion::fermer()
{
    // Out of interrompre()'s reach before the detach, which may wait on the server.
    Ref<IAttachment> attachement;
    {
        const std::lock_guard garde(m_garde);
        attachement = std::move(m_attachement);
    }
    if (attachement)
        terminer(attachement, bibliotheque(), [](IAttachment* a, auto s) { a->detach(s); });
}

const Bibliotheque& Connexion::bibliotheque() const
{
    if (!m_bibliotheque)
        throw Erreur(QStringLiteral("Aucune connexion à la base de données"));
    return *m_bibliotheque;
}

IAttachment* Connexion::attachement() const
{
    verifierNonInterrompue();
    if (!m_attachement)
        throw Erreur(QStringLiteral("Aucune connexion à la base de données"));
    return m_attachement.get();
}

void Transaction::demarrer()
{
    if (m_transaction)
        throw Erreur(QStringLiteral("Une transaction est déjà active"));
    IAttachment* att = m_connexion.attachement();
    IMaster* m = m_connexion.bibliotheque().master();
    Statut st(m_connexion.bibliotheque());
    Tampon tpb(st([&](auto s) { return m->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::TPB, nullptr, 0); }));
    st([&](auto s) {
        tpb->insertTag(s, m_mode == Mode::Lecture ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(s, isc_tpb_read_committed);
        tpb->insertTag(s, isc_tpb_rec_version);
        tpb->insertTag(s, isc_tpb_wait);
        tpb->insertInt(s, isc_tpb_lock_timeout, attenteVerrouSecondes);
    });
    m_transaction.reset(st([&](auto s) { return att->startTransaction(s, tpb->getBufferLength(s), tpb->getBuffer(s)); }));
}

void Transaction::valider()
{
    // On failure the transaction stays active so that the caller can roll it back.
    m_connexion.verifierNonInterrompue();
    Statut{m_connexion.bibliotheque()}([&](auto s) { handle()->commit(s); });
    (void)m_transaction.release();
}

void Transaction::annuler()
{
    handle();  // throws when no transaction is active
    terminer(m_transaction, m_connexion.bibliotheque(), [](ITransaction* t, auto s) { t->rollback(s); });
}

void Transaction::abandonner() noexcept
{
    if (!m_transaction)
        return;
    try {
        annuler();
    } catch (const Erreur&) {
        // Already released; the server drops the transaction with the connection.
    }
}

ITransaction* Transaction::handle() const
{
    if (!m_transaction)
        throw Erreur(QStringLiteral("Aucune transaction active"));
    return m_transaction.get();
}

const Bibliotheque& Requete::bibliotheque() const { return m_transaction.connexion().bibliotheque(); }

void Requete::definirSql(const Sql& sql)
{
    if (m_instruction)
        liberer();
    m_sql = sql.texte();
}

void Requete::preparer()
{
    if (m_instruction)
        liberer();
    IAttachment* att = m_transaction.connexion().attachement();
    ITransaction* tra = m_transaction.handle();
    Statut st(bibliotheque());
    const QByteArray sql = m_sql.toLatin1();
    m_instruction.reset(st([&](auto s) {
        return att->prepare(s, tra, 0, sql.constData(), SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    }));

    Ref<IMessageMetadata> sortie(st([&](auto s) { return m_instruction->getOutputMetadata(s); }));
    const unsigned nombre = st([&](auto s) { return sortie->getCount(s); });
    m_colonnes.clear();
    if (nombre == 0)
        return;

    Ref<IMetadataBuilder> format(st([&](auto s) { return sortie->getBuilder(s); }));
    for (unsigned i = 0; i < nombre; ++i) {
        st([&](auto s) {
            const unsigned type = sortie->getType(s, i) & ~1u;
            if (estEntier(type) && sortie->getScale(s, i) == 0) {
                format->setType(s, i, SQL_INT64 + 1);
                format->setLength(s, i, sizeof(ISC_INT64));
                format->setScale(s, i, 0);
            } else if (type == SQL_TEXT || type == SQL_VARYING) {
                format->setType(s, i, SQL_VARYING + 1);
            } else {
                format->setType(s, i, SQL_VARYING + 1);
                format->setLength(s, i, 64);
                format->setCharSet(s, i, 0);  // NONE: digits and punctuation only
            }
        });
    }
    m_format.reset(st([&](auto s) { return format->getMetadata(s); }));
    for (unsigned i = 0; i < nombre; ++i) {
        st([&](auto s) {
            m_colonnes.push_back({QByteArray(sortie->getAlias(s, i)), m_format->getType(s, i) & ~1u,
                                  m_format->getOffset(s, i), m_format->getNullOffset(s, i)});
        });
    }
    m_tampon.assign(st([&](auto s) { return m_format->getMessageLength(s); }), 0);
}

void Requete::ouvrir()
{
    m_transaction.connexion().verifierNonInterrompue();
    if (!m_instruction)
        preparer();
    ITransaction* tra = m_transaction.handle();
    Statut st(bibliotheque());
    m_curseur.reset(st([&](auto s) { return m_instruction->openCursor(s, tra, nullptr, nullptr, m_format.get(), 0); }));
    m_statutLecture.emplace(bibliotheque());
    m_fin = false;
    suivant();
}

void Requete::suivant()
{
    if (!m_curseur || m_fin)
        return;
    // Most rows come from the client's buffer, out of reach of a cancel.
    m_transaction.connexion().verifierNonInterrompue();
    m_fin = (*m_statutLecture)([&](auto s) { return m_curseur->fetchNext(s, m_tampon.data()); }) != IStatus::RESULT_OK;
}

void Requete::fermer()
{
    m_fin = true;
    m_statutLecture.reset();
    if (m_curseur)
        terminer(m_curseur, bibliotheque(), [](IResultSet* r, auto s) { r->close(s); });
}

void Requete::liberer()
{
    fermer();
    m_colonnes.clear();
    m_format.reset();
    if (m_instruction)
        terminer(m_instruction, bibliotheque(), [](IStatement* i, auto s) { i->free(s); });
}

void Requete::executer()
{
    m_transaction.connexion().verifierNonInterrompue();
    if (!m_instruction)
        preparer();
    ITransaction* tra = m_transaction.handle();
    Statut{bibliotheque()}([&](auto s) { m_instruction->execute(s, tra, nullptr, nullptr, nullptr, nullptr); });
}

void Requete::executerGroupes(const QList<Sql>& instructions, const std::function<void(qsizetype)>& avancement)
{
    std::vector<qsizetype> debuts;
    for (qsizetype debut = 0; debut < instructions.size();) {
        QByteArray bloc("EXECUTE BLOCK AS BEGIN ");
        debuts.clear();
        qsizetype fin = debut;
        for (; fin < instructions.size() && fin - debut < instructionsParBloc; ++fin) {
            const QByteArray texte = instructions[fin].texte().toLatin1();
            if (fin > debut && bloc.size() + texte.size() + qsizetype(sizeof "; END") > longueurMaximale)
                break;
            debuts.push_back(bloc.size() + 1);
            bloc += texte + "; ";
        }
        bloc += "END";
        try {
            if (fin - debut == 1)
                executerImmediat(instructions[debut].texte().toLatin1());
            else
                executerBloc(bloc, debuts, std::span(instructions).subspan(debut, fin - debut));
        } catch (Erreur& e) {
            if (fin - debut == 1)
                e.situer(0);
            if (e.instruction() >= 0)
                e.situer(debut + e.instruction());
            throw;
        }
        debut = fin;
        if (avancement)
            avancement(debut);
    }
}

void Requete::executerImmediat(const QByteArray& sql)
{
    IAttachment* att = m_transaction.connexion().attachement();
    ITransaction* tra = m_transaction.handle();
    Statut{bibliotheque()}([&](auto s) {
        att->execute(s, tra, 0, sql.constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    });
}

void Requete::executerBloc(const QByteArray& bloc, std::span<const qsizetype> debuts,
                           std::span<const Sql> instructions)
{
    IAttachment* att = m_transaction.connexion().attachement();
    ITransaction* tra = m_transaction.handle();
    const Bibliotheque& bib = bibliotheque();
    std::optional<Erreur> echec;
    try {
        Statut(bib).brut([&](auto s) {
            att->execute(s, tra, 0, bloc.constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
        });
        return;
    } catch (const FbException& e) {
        // A statement that fails while the block runs has the block's frame
        // in its stack trace, which says where it starts.
        if (derniereTrace(e.getStatus()->getErrors())) {
            qsizetype colonne = 0;
            Erreur erreur = bib.erreurHorsDuBloc(e.getStatus(), colonne);
            const auto place = std::find(debuts.begin(), debuts.end(), colonne);
            if (place != debuts.end())
                erreur.situer(place - debuts.begin());
            throw erreur;
        }
        echec = bib.erreur(e.getStatus());
    }
    // No statement failed on its own. When the block does not compile (one of
    // its statements does not, or a limit of the server), they run one at a
    // time, each failing with its own error; otherwise the failure is the
    // block's as a whole (the connection lost, the operation cancelled).
    try {
        Ref<IStatement> essai(Statut(bib)([&](auto s) {
            return att->prepare(s, tra, 0, bloc.constData(), SQL_DIALECT_V6, 0);
        }));
        terminer(essai, bib, [](IStatement* i, auto s) { i->free(s); });
    } catch (const Erreur&) {
        for (std::size_t i = 0; i < instructions.size(); ++i) {
            try {
                executerImmediat(instructions[i].texte().toLatin1());
            } catch (Erreur& e) {
                e.situer(qsizetype(i));
                throw;
            }
        }
        return;
    }
    throw *echec;
}

void Requete::abandonner() noexcept
{
    try {
        liberer();
    } catch (const Erreur&) {
        // liberer() has released the handles before throwing.
    }
    m_curseur.reset();
    m_instruction.reset();
}

int Requete::indice(const char* nom) const
{
    for (size_t i = 0; i < m_colonnes.size(); ++i) {
        if (qstricmp(m_colonnes[i].nom.constData(), nom) == 0)
            return int(i);
    }
    throw Erreur(QStringLiteral("Colonne inconnue : %1").arg(QLatin1String(nom)));
}

void Requete::verifierLigne(int colonne) const
{
    if (m_fin)
        throw Erreur(QStringLiteral("Aucune ligne courante"));
    if (colonne < 0 || size_t(colonne) >= m_colonnes.size())
        throw Erreur(QStringLiteral("Colonne inexistante : %1").arg(colonne));
}

bool Requete::estNul(int colonne) const
{
    verifierLigne(colonne);
    short nul;
    std::memcpy(&nul, m_tampon.data() + m_colonnes[colonne].decalageNul, sizeof nul);
    return nul != 0;
}

qint64 Requete::entier(int colonne) const
{
    if (estNul(colonne))
        return 0;
    const Colonne& c = m_colonnes[colonne];
    if (c.type != SQL_INT64)
        throw Erreur(QStringLiteral("La colonne %1 n'est pas un entier").arg(QString::fromLatin1(c.nom)));
    ISC_INT64 valeur;
    std::memcpy(&valeur, m_tampon.data() + c.decalage, sizeof valeur);
    return valeur;
}

QString Requete::texte(int colonne) const
{
    if (estNul(colonne))
        return {};
    const Colonne& c = m_colonnes[colonne];
    if (c.type == SQL_INT64)
        return QString::number(entier(colonne));
    unsigned short longueur;
    std::memcpy(&longueur, m_tampon.data() + c.decalage, sizeof longueur);
    // The connection's character set is ISO8859_1: one byte per character.
    return QString::fromLatin1(reinterpret_cast<const char*>(m_tampon.data() + c.decalage + sizeof longueur), longueur);
}

}  // namespace fb
